/*
 * Converts numbers between the board library and scripts through small tables written inline in
 * each function. A code search takes the first matching range, while a mask translation combines
 * every matching row. The functions share no state and do not depend on one another's results, so
 * they can be called in any order. Each one passes its input and result to the trace before
 * returning.
 */
#include "du_xlat.h"

#include <initializer_list>

#include "engine/log.h"
#include "engine/trace.h"

namespace {

struct Row {
  int from, to;
};
// A run of codes that all become one number.
struct Range {
  int first, last, to;
};

// Both numbers print in hex, which makes an untranslated code easy to spot: a raw 50 from the
// voice table shows as 0x32 = 0x1032.
void xlat_trace(const char* name, int raw, int value) {
  if (trace_layer_on())
    log_printf("@T %s(0x%x) = 0x%x\n", name, static_cast<unsigned>(raw), static_cast<unsigned>(value));
}

// Both ends of a range are inclusive and the first match wins. Without a match *out is left alone,
// so the caller's preset value serves as the default.
bool in(std::initializer_list<Range> ranges, int code, int* out) {
  for (const Range& r : ranges)
    if (code >= r.first && code <= r.last) return *out = r.to, true;
  return false;
}

// Only tests membership and ignores the third number of a range, which is why the callers' rows
// carry 0 there.
bool kept(std::initializer_list<Range> ranges, int code) {
  for (const Range& r : ranges)
    if (code >= r.first && code <= r.last) return true;
  return false;
}

// Each output bit is set when all the input bits of its row are.
struct BitRow {
  unsigned in, out;
};
// Rows add up, and an input bit that no row names is dropped. A row with two input bits needs both
// of them.
unsigned map_bits(std::initializer_list<BitRow> rows, unsigned mask) {
  unsigned out = 0;
  for (const BitRow& r : rows)
    if ((mask & r.in) == r.in) out |= r.out;
  return out;
}

unsigned traced(const char* name, unsigned raw, unsigned value) {
  xlat_trace(name, static_cast<int>(raw), static_cast<int>(value));
  return value;
}

}  // namespace

// The result is preset to the marked raw code and overwritten when a row matches. The row for 0
// keeps success at 0 instead of 0x1000. For example, 70 falls in 69 to 73 and gives 39, while 50
// has no row and gives 0x1032.
int udXlatDxErr(int code) {
  int r = kRawCode + code;
  in({{0, 0, 0},    {1, 2, 5},     {3, 3, 36},     {4, 7, 12},     {98, 98, 12},   {8, 8, 37},
      {9, 9, 10},   {89, 89, 10},  {97, 97, 10},   {10, 10, 11},   {12, 12, 70},   {13, 13, 71},
      {14, 14, 72}, {65, 65, 38},  {66, 66, 40},   {67, 67, 6},    {68, 68, 9},    {69, 73, 39},
      {79, 81, 39}, {74, 74, 41},  {75, 75, 42},   {76, 76, 45},   {77, 77, 43},   {96, 96, 14},
      {99, 99, 4},  {102, 102, 4}, {111, 113, 35}, {128, 128, 47}, {129, 129, 48}, {130, 130, 49}},
     code, &r);
  xlat_trace("udXlatDxErr", code, r);
  return r;
}

// Codes without a row pass unchanged.
int udXlatDtiErr(int code) {
  int r = code;
  in({{2, 2, 137}, {4, 4, 129}, {5, 5, 16}, {6, 6, 131}, {7, 7, 12}, {8, 8, 166}, {167, 167, 130}}, code, &r);
  xlat_trace("udXlatDtiErr", code, r);
  return r;
}

// Codes in the first list pass unchanged, the second list translates, and the rest get the mark.
// Code 0 is in neither list, so unlike in udXlatDxErr it comes back as 0x1000.
int udXlatFxErr(int code) {
  int r = kRawCode + code;
  if (kept({{14, 14, 0},
            {37, 37, 0},
            {256, 258, 0},
            {263, 264, 0},
            {266, 266, 0},
            {268, 271, 0},
            {278, 278, 0},
            {280, 283, 0},
            {508, 511, 0}},
           code))
    r = code;
  else
    in({{259, 259, 108},
        {260, 260, 71},
        {261, 261, 78},
        {262, 262, 79},
        {265, 265, 70},
        {267, 267, 60},
        {272, 272, 64},
        {273, 273, 68},
        {274, 274, 63},
        {275, 275, 73},
        {276, 276, 77},
        {277, 277, 59},
        {507, 507, 80}},
       code, &r);
  xlat_trace("udXlatFxErr", code, r);
  return r;
}

int udXlatMsiErr(int code) {
  xlat_trace("udXlatMsiErr", code, code);
  return code;
}

// 7 to 11, 17 and 18 keep their value, 12 becomes 3 and 256 becomes 46. Anything else, 0 included,
// is marked with kRawCode.
int udXlatDxCpTerm(int code) {
  int r = kRawCode + code;
  if (kept({{7, 11, 0}, {17, 18, 0}}, code))
    r = code;
  else
    in({{12, 12, 3}, {256, 256, 46}}, code, &r);
  xlat_trace("udXlatDxCpTerm", code, r);
  return r;
}

unsigned duXlatDxCst(unsigned mask) {
  unsigned out = map_bits(
      {{0x1, 0x10}, {0x2, 0x1}, {0x4, 0x4}, {0x8, 0x2}, {0x10, 0x1}, {0x40, 0x8}, {0x80, 0x20}, {0x100, 0x1000}}, mask);
  // One of these two bits is set in every result, so even mask 0 gives 0x100. Mask 0x402 gives
  // 0x81: 0x1 from the table and 0x80 from here.
  out |= (mask & 0x400) ? 0x80 : 0x100;
  return traced("duXlatDxCst", mask, out);
}

unsigned duXlatPmMode(unsigned mode) {
  return traced(
      "duXlatPmMode", mode,
      map_bits({{0x100, 0x100}, {0x10, 0x20}, {0x800, 0x2000}, {0x200, 0x4000}, {0x2000, 0x80}, {0x400, 0x1000}},
               mode));
}

unsigned duXlatMfDgtMask(unsigned mask) {
  return traced("duXlatMfDgtMask", mask, map_bits({{0x1, 0x1}, {0x2, 0x2}, {0x8, 0x20}, {0x10, 0x10}}, mask));
}

// Rearranges the low eight bits and drops the higher ones: 0x31 becomes 0x1, 0x2 and 0x4, together
// 0x7.
unsigned udXlatDtiSigBits(unsigned bits) {
  return traced(
      "udXlatDtiSigBits", bits,
      map_bits({{0x10, 0x1}, {0x20, 0x2}, {0x40, 0x10}, {0x80, 0x20}, {0x1, 0x4}, {0x2, 0x8}, {0x4, 0x40}, {0x8, 0x80}},
               bits));
}

unsigned duXlatDtiSigBits(unsigned bits) { return traced("duXlatDtiSigBits", bits, bits & 0xF); }

// A pair passes only when both of its bits are set: 0x11 stays 0x11, but 0x1 alone gives 0.
unsigned duXlatDtiSigEvtMask(unsigned mask) {
  return traced("duXlatDtiSigEvtMask", mask,
                map_bits({{0x11, 0x11},
                          {0x110, 0x110},
                          {0x22, 0x22},
                          {0x220, 0x220},
                          {0x44, 0x44},
                          {0x440, 0x440},
                          {0x88, 0x88},
                          {0x880, 0x880},
                          {0x1000, 0x1000}},
                         mask));
}

// Either bit of a pair asks for the whole pair.
unsigned duXlatMsiEvtMask(unsigned mask) {
  // The pairs are handled after the table because map_bits would demand both bits. Bit 0x10
  // belongs to both pairs, so alone it gives 0x111.
  unsigned out = map_bits({{0x1000, 0x1000}, {0x4, 0x4}, {0x8, 0x8000}, {0x20, 0x20}}, mask);
  if (mask & 0x11) out |= 0x11;
  if (mask & 0x110) out |= 0x110;
  return traced("duXlatMsiEvtMask", mask, out);
}
