// The driver adapter's translators (error numbers, call-progress results,
// masks and modes) and the termination table it builds from a read/write
// block.
#include <gtest/gtest.h>

#include <vector>

#include "du_voice.h"
#include "du_xlat.h"

namespace {

// One row of a translator's table: the value put in and the value expected. Masks use it too, cast
// to unsigned by expect_bits.
struct Case {
  int in, out;
};

// All rows fail at the same source line, so the message has to carry the translator's name and the
// input.
void expect_all(int (*xlat)(int), const std::vector<Case>& cases, const char* name) {
  for (const Case& c : cases) EXPECT_EQ(xlat(c.in), c.out) << name << "(" << c.in << ")";
}

void expect_bits(unsigned (*xlat)(unsigned), const std::vector<Case>& cases, const char* name) {
  for (const Case& c : cases)
    EXPECT_EQ(xlat(static_cast<unsigned>(c.in)), static_cast<unsigned>(c.out))
        << name << "(0x" << std::hex << c.in << ")";
}

// Several raw codes may share one R4 number, as 4, 7 and 98 share 12. A code without a row comes
// back as 0x1000 plus itself, so 100 gives 4096 + 100 = 4196 and the raw code can still be
// recovered.
TEST(AdapterTranslators, VoiceErrorsBecomeR4NumbersOrCarryTheRawCode) {
  expect_all(udXlatDxErr,
             {{0, 0},    {1, 5},    {2, 5},    {3, 36},     {4, 12},           {7, 12},          {98, 12},  {8, 37},
              {9, 10},   {89, 10},  {97, 10},  {10, 11},    {12, 70},          {13, 71},         {14, 72},  {65, 38},
              {66, 40},  {67, 6},   {68, 9},   {69, 39},    {73, 39},          {79, 39},         {81, 39},  {74, 41},
              {75, 42},  {76, 45},  {77, 43},  {96, 14},    {99, 4},           {102, 4},         {111, 35}, {113, 35},
              {128, 47}, {129, 48}, {130, 49}, {100, 4196}, {11, 0x1000 + 11}, {78, 0x1000 + 78}},
             "udXlatDxErr");
}

// Here a code without a row, such as 500, gets no 0x1000 added, so the result alone does not tell
// a translated number from a raw one: 9 stays 9, while 8 becomes 166.
TEST(AdapterTranslators, DigitalErrorsWithoutARowPassUnchanged) {
  expect_all(udXlatDtiErr,
             {{0, 0},
              {2, 137},
              {4, 129},
              {5, 16},
              {6, 131},
              {7, 12},
              {8, 166},
              {167, 130},
              {9, 9},
              {145, 145},
              {182, 182},
              {3, 3},
              {500, 500}},
             "udXlatDtiErr");
}

// Fax codes fall into three groups: translated (259 to 108), passed as they are (256), and without
// a row (279 to 0x1000 + 279). Even 0 belongs to the last group and gives 0x1000, unlike in the
// voice and digital translators.
TEST(AdapterTranslators, FaxErrorsAndCallProgressResults) {
  expect_all(udXlatFxErr,
             {{259, 108}, {260, 71},  {261, 78},  {262, 79},           {265, 70},  {267, 60},  {272, 64},  {273, 68},
              {274, 63},  {275, 73},  {276, 77},  {277, 59},           {507, 80},  {14, 14},   {37, 37},   {256, 256},
              {258, 258}, {263, 263}, {264, 264}, {266, 266},          {268, 268}, {271, 271}, {278, 278}, {280, 280},
              {283, 283}, {508, 508}, {511, 511}, {279, 0x1000 + 279}, {0, 0x1000}},
             "udXlatFxErr");
  expect_all(udXlatMsiErr, {{192, 192}, {213, 213}, {5, 5}}, "udXlatMsiErr");
  // Call-progress results follow the same rule for values without a row: 6 gives 0x1006 and 13
  // gives 0x100D.
  expect_all(udXlatDxCpTerm,
             {{7, 7}, {8, 8}, {11, 11}, {17, 17}, {18, 18}, {12, 3}, {256, 46}, {6, 0x1006}, {13, 0x100D}},
             "udXlatDxCpTerm");
}

// Masks are translated bit by bit and the results joined. For duXlatDxCst, 0x31 gives 0x10 for bit
// 0x1, 0x1 for bit 0x10 and nothing for 0x20; with the digit bit 0x100 that makes 0x111. Input bit
// 0x400 selects digit bit 0x80 instead.
TEST(AdapterTranslators, BitMasks) {
  // The event mask always carries exactly one of the digit bits 0x80 and 0x100.
  expect_bits(duXlatDxCst,
              {{0, 0x100},
               {0x1, 0x110},
               {0x2, 0x101},
               {0x4, 0x104},
               {0x8, 0x102},
               {0x10, 0x101},
               {0x40, 0x108},
               {0x80, 0x120},
               {0x100, 0x1100},
               {0x400, 0x80},
               {0x31, 0x111},
               {0x20, 0x100}},
              "duXlatDxCst");
  // The last row joins all the others: 0x100 + 0x20 + 0x2000 + 0x4000 + 0x80 + 0x1000 = 0x71A0.
  // Input bits without a counterpart, such as 0x1, are dropped.
  expect_bits(duXlatPmMode,
              {{0x100, 0x100},
               {0x10, 0x20},
               {0x800, 0x2000},
               {0x200, 0x4000},
               {0x2000, 0x80},
               {0x400, 0x1000},
               {0x1, 0},
               {0x2FFF, 0x71A0}},
              "duXlatPmMode");
  // 0x1B is 0x1 + 0x2 + 0x8 + 0x10; only 0x8 moves, to 0x20, which gives 0x33.
  expect_bits(duXlatMfDgtMask, {{0x1, 0x1}, {0x2, 0x2}, {0x8, 0x20}, {0x10, 0x10}, {0x4, 0}, {0x1B, 0x33}},
              "duXlatMfDgtMask");
  // Each of the eight input bits has an output bit of its own, so no signal is lost in this
  // direction.
  expect_bits(udXlatDtiSigBits,
              {{0x10, 0x1}, {0x20, 0x2}, {0x40, 0x10}, {0x80, 0x20}, {0x1, 0x4}, {0x2, 0x8}, {0x4, 0x40}, {0x8, 0x80}},
              "udXlatDtiSigBits");
  // The way to the driver keeps the low four bits in place and drops the rest, so it is not the
  // reverse of udXlatDtiSigBits.
  expect_bits(duXlatDtiSigBits, {{0xFF, 0xF}, {0x5, 0x5}}, "duXlatDtiSigBits");
  // A pair passes only whole.
  expect_bits(duXlatDtiSigEvtMask,
              {{0x11, 0x11}, {0x10, 0}, {0x1, 0}, {0x220, 0x220}, {0x1880, 0x1880}, {0x880, 0x880}},
              "duXlatDtiSigEvtMask");
  // Either bit of a pair asks for the pair.
  expect_bits(duXlatMsiEvtMask,
              {{0x1, 0x11}, {0x100, 0x110}, {0x8, 0x8000}, {0x4, 0x4}, {0x20, 0x20}, {0x1000, 0x1000}},
              "duXlatMsiEvtMask");
}

// The compared part of a DV_TPT entry. tp_type is left out because it only links or ends the
// table; the tests check it separately.
struct Entry {
  std::uint16_t termno, length, flags, data;
};

// The conditions of the table up to its end entry.
std::vector<Entry> conditions(const DV_TPT* t) {
  std::vector<Entry> out;
  // An empty table has no end entry, so a zero tp_termno must stop the loop as well. The limit of
  // 20 is the size of the tests' tables.
  for (int i = 0; i < 20 && t[i].tp_termno; ++i) {
    out.push_back({t[i].tp_termno, t[i].tp_length, t[i].tp_flags, t[i].tp_data});
    // Type 4 marks the last valid entry, which is itself a condition, so it is stored before the
    // loop ends.
    if (t[i].tp_type == 4) break;
  }
  return out;
}

// EXPECT_EQ needs this to compare single entries and whole vectors of them.
bool operator==(const Entry& a, const Entry& b) {
  return a.termno == b.termno && a.length == b.length && a.flags == b.flags && a.data == b.data;
}

// Times are entered in tenths of a second: maxsec 5 becomes 50 and intrdig 3 becomes 30. maxdtmf
// is a count and stays 4.
TEST(TerminationTable, DigitCollectionOfFourDigits) {
  Rwb rwb;
  rwb.isxrwb = 1;
  rwb.maxdtmf = 4;
  rwb.maxsec = 5;
  rwb.intrdig = 3;
  DV_TPT t[20] = {};
  ASSERT_EQ(duInitDvTpt(rwb, t, 20), 0);
  std::vector<Entry> want = {{DX_MAXDTMF, 4, 9, 0}, {DX_MAXTIME, 50, 0, 0}, {DX_IDDTIME, 30, 0, 0}};
  EXPECT_EQ(conditions(t), want);
  EXPECT_EQ(t[2].tp_type, 4) << "the last condition ends the table";
  EXPECT_EQ(t[1].tp_type, 1);
}

// The digit mask and the single digit share one entry: 0x0002 from dtterm and 0x1000 for '#' give
// 0x1002. With rwbflags at 4 the interdigit entry carries flag 2 instead of 0.
TEST(TerminationTable, DigitsAndTheAtSign) {
  Rwb rwb;
  rwb.isxrwb = 1;
  rwb.dtterm = 0x0002;
  rwb.termdtmf = '#';
  rwb.rwbflags = 4;
  rwb.intrdig = 2;
  DV_TPT t[20] = {};
  ASSERT_EQ(duInitDvTpt(rwb, t, 20), 0);
  std::vector<Entry> want = {{DX_DIGMASK, 0x1002, 1, 0}, {DX_IDDTIME, 20, 2, 0}};
  EXPECT_EQ(conditions(t), want);
  rwb.termdtmf = '@';
  ASSERT_EQ(duInitDvTpt(rwb, t, 20), 0);
  EXPECT_EQ(conditions(t)[0].length, 0xFFFF) << "the at sign ends on any digit";
}

// A block without limits succeeds and leaves the first entry zero, so a reader must not expect an
// end entry.
TEST(TerminationTable, NoLimitsGiveAnEmptyTableAndTooManyFail) {
  Rwb none;
  DV_TPT t[20] = {};
  ASSERT_EQ(duInitDvTpt(none, t, 20), 0);
  EXPECT_EQ(t[0].tp_termno, 0);
  EXPECT_EQ(t[0].tp_type, 0);

  // Seven conditions and 14 tones need 21 entries.
  std::uint16_t on[7] = {1, 2, 3, 4, 5, 6, 7}, off[7] = {8, 9, 10, 11, 12, 13, 14};
  Rwb full;
  full.isxrwb = 1;
  full.dtterm = 1;
  full.maxdtmf = 1;
  full.maxsec = 1;
  full.loopsig = 1;
  full.maxsil = 1;
  full.maxnsil = 1;
  full.intrdig = 1;
  full.toneon = on;
  full.toneon_cnt = 7;
  full.tonoff = off;
  full.tonoff_cnt = 7;
  EXPECT_EQ(duInitDvTpt(full, t, 20), -1);
  // Seven conditions, 7 tone-on and 6 tone-off entries fill the 20 places exactly, so the end mark
  // falls on entry 19.
  full.tonoff_cnt = 6;
  ASSERT_EQ(duInitDvTpt(full, t, 20), 0);
  EXPECT_EQ(t[19].tp_type, 4);
  auto at = [&](int i) { return Entry{t[i].tp_termno, t[i].tp_length, t[i].tp_flags, t[i].tp_data}; };
  // Entries 0 to 6 are the conditions, 7 to 13 the tone-on and 14 to 19 the tone-off identifiers;
  // tp_data is 1 for on and 0 for off.
  EXPECT_EQ(at(6), (Entry{DX_IDDTIME, 10, 0, 0}));
  EXPECT_EQ(at(13), (Entry{DX_TONE, 7, 11, 1})) << "tone-on identifiers first";
  EXPECT_EQ(at(14), (Entry{DX_TONE, 8, 11, 0}));
}

}  // namespace
