/*
 * Translates script numbers, event numbers and letters through constant tables, and fills the ISDN
 * call block that a call is placed with. The block must go through gc_init_call_block before
 * gc_set_call_parm, because initialising wipes whatever was set earlier. The lookups keep no
 * state.
 */
#include "gc_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/files.h"
#include "platform/path.h"
#include "settings/settings.h"

namespace {

struct ParmRow {
  int script, library;
};
constexpr ParmRow kParms[] = {{1, 1027},  {2, 1028},  {3, 1029},  {6, 28675}, {7, 28676},    {9, 27651}, {10, 27652},
                              {17, 27653}, {18, 27654}, {19, 4},   {20, 16385}, {21, 30874}, {22, 10}};

struct BitRow {
  int first, last, bit;  // events first..last take bits bit, bit + 1, ...
};
constexpr BitRow kBits[] = {
    {257, 261, 0},  {262, 262, 23}, {263, 265, 5},  {266, 267, 9},  {270, 270, 10}, {288, 288, 29},
    {289, 300, 11}, {301, 301, 30}, {302, 306, 24}, {307, 307, 33}, {308, 308, 31}, {309, 313, 34},
    {314, 315, 57}, {320, 332, 39}, {334, 335, 52}, {337, 338, 54}, {340, 340, 56}, {343, 343, 59},
};

constexpr std::uint8_t kUnset = 255;
constexpr std::size_t kParBytes = 4;
constexpr std::size_t kWordAt112 = 112;

using Isdn = decltype(MAKECALL_BLK::isdn);

// The byte each of the identifiers 1 to 13 sets.
std::uint8_t Isdn::*const kByteParms[] = {
    &Isdn::BC_xfer_cap,
    &Isdn::BC_xfer_mode,
    &Isdn::BC_xfer_rate,
    &Isdn::usrinfo_layer1_protocol,
    &Isdn::usr_rate,
    &Isdn::destination_number_type,
    &Isdn::destination_number_plan,
    &Isdn::destination_sub_number_type,
    &Isdn::origination_number_type,
    &Isdn::origination_number_plan,
    &Isdn::origination_sub_number_type,
    &Isdn::facility_feature_service,
    &Isdn::facility_coding_value,
};

// Text longer than the field is cut to N - 1 characters and still ends in a null.
template <std::size_t N>
void set_text(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

int gc_parm_id(int n) {
  for (const ParmRow& r : kParms)
    if (r.script == n) return r.library;
  // An unlisted number passes through unchanged, so a script can also give a library number
  // directly: 19 becomes 4, and 4 stays 4.
  return n;
}

// The offset within the row is added to the row's first bit: event 292 lies in 289 to 300, which
// starts at bit 11, so it gets bit 14.
std::uint64_t gc_event_bit(int event) {
  for (const BitRow& r : kBits)
    if (event >= r.first && event <= r.last) return std::uint64_t{1} << (r.bit + event - r.first);
  return 0;
}

int gc_letter_event(char16_t letter) {
  switch (letter) {
    case u'd': return kGcEvDisconnected;
    case u'l': return kGcEvConnected;
    case u'r': return kGcEvOffered;
    default: return 0;
  }
}

void gc_init_call_block(MAKECALL_BLK* block) {
  *block = MAKECALL_BLK{};
  for (auto field : kByteParms) block->isdn.*field = kUnset;
  // The word's high byte keeps the zero from the reset above, so the word reads 255 and not 65535.
  reinterpret_cast<std::uint8_t*>(block)[kWordAt112] = kUnset;  // the 16-bit word at byte 112, little-endian
  std::string path;
  if (search_path_open(setting_row::SearchPaths_Par, "MC.PAR", &path) != 1) return;
  // A regular file only: a FIFO in its place would hold up every task.
  std::string head;
  plat::ReadWholeFile(path, head);
  // Copied after the defaults so that the file wins; a two-byte file replaces just the first two
  // bytes, and anything past four is ignored.
  std::memcpy(&block->isdn, head.data(), std::min(head.size(), kParBytes));
}

bool gc_set_call_parm(MAKECALL_BLK* block, int id, long value, const std::string& text) {
  Isdn& b = block->isdn;
  // Identifiers count from 1 and the table from 0. The value keeps its low eight bits, so 256 is
  // stored as 0.
  if (id >= 1 && id <= static_cast<int>(std::size(kByteParms))) {
    b.*kByteParms[id - 1] = static_cast<std::uint8_t>(value);
    return true;
  }
  switch (id) {
    case 14: set_text(b.origination_phone_number, text); return true;
    case 15: set_text(b.origination_sub_phone_number, text); return true;
    case 16: set_text(b.destination_sub_phone_number, text); return true;
    default: return false;
  }
}
