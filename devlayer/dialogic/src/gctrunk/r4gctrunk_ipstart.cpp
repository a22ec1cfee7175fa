// CR4GcTrunk: the start data of the IP call-control library: its virtual
// boards, each a record with the defaults below and the profile's values.
#include <algorithm>
#include <cstring>

#include "gcinternal.h"
#include "r4gctrunk.h"
#include "velim/profile.h"
#include "velim/profileentry.h"

namespace {

// One default value: width bytes at offset in the record, lowest byte first. The first row, {0, 2,
// 0x0109}, puts 09 at byte 0 and 01 at byte 1.
struct VbField {
  int offset, width;
  long value;
};
// Bytes no row covers, such as 2 to 38, keep the 0xFF fill unless a profile entry writes there.
constexpr VbField kVbDefaults[] = {
    {0, 2, 0x0109}, {39, 2, 118}, {41, 4, 0}, {45, 4, 0}, {49, 4, 0},  {53, 2, 256}, {55, 4, -1},
    {59, 4, -1},    {63, 2, 60},  {84, 4, 0}, {88, 4, 0}, {92, 4, 0},  {96, 4, 1},   {100, 2, 0},
    {102, 4, 0},    {106, 4, 4},  {110, 4, 0},
};

// Profile entries of a virtual board, in the order they are looked at; an
// offset of -1 marks an entry the library cannot take.
struct VbEntry {
  REGID id;
  int offset;
  // Read, like code, only where offset is negative.
  const char* refusal;
  int code;
};
constexpr VbEntry kVbEntries[] = {
    {REGID_R4GcVB_total_max_calls, IPVB_TOTAL_MAX_CALLS, nullptr, 0},
    {REGID_R4GcVB_h323_max_calls, IPVB_H323_MAX_CALLS, nullptr, 0},
    {REGID_R4GcVB_sip_max_calls, IPVB_SIP_MAX_CALLS, nullptr, 0},
    {REGID_R4GcVB_localIP, -1, "REGID_R4GcVB_localIP not supported at this time.", 212},
    {REGID_R4GcVB_h323_signaling_port, -1, "REGID_R4GcVB_h323_signaling_port not supported at this time.", 213},
    {REGID_R4GcVB_sip_signaling_port, -1, "REGID_R4GcVB_sip_signaling_port not supported at this time.", 214},
    {REGID_R4GcVB_sip_msginfo_mask, IPVB_SIP_MSGINFO_MASK, nullptr, 0},
    {REGID_R4GcVB_sup_serv_mask, IPVB_SUP_SERV_MASK, nullptr, 0},
    {REGID_R4GcVB_h323_msginfo_mask, IPVB_H323_MSGINFO_MASK, nullptr, 0},
    {REGID_R4GcVB_terminal_type, -1, "REGID_R4GcVB_terminal_type not supported at this time.", 215},
};

// Writes byte by byte because fields start at odd offsets such as 39 and the layout must not
// depend on the host's byte order or alignment. A value of -1 becomes all 0xFF.
void Put(unsigned char* at, int width, long value) {
  for (int i = 0; i < width; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

// On success start->data points into start->boards, so the caller must keep start alive and in
// place until the library start has used it.
bool CR4GcTrunk::BuildIpStartData(GcIpStart* start) {
  int count = 0;
  if (!GetTechInt(REGID_R4GcVirtBoardCount, &count)) return false;
  // The count must be checked before the loop, since it decides how far into boards the records
  // are written. A negative count is taken as zero.
  if (count > IPCCLIB_MAX_BOARDS) return GCERR(), Err(211, "REGID_VirtBoardCount cannot exceed %d.", IPCCLIB_MAX_BOARDS);
  count = std::max(count, 0);
  for (int b = 0; b < count; ++b) {
    unsigned char* record = start->boards.data() + b * IP_VIRTBOARD_SIZE;
    // The order matters: fill, then defaults, then profile values, each overwriting the one
    // before.
    std::memset(record, 0xFF, IP_VIRTBOARD_SIZE);
    for (const VbField& f : kVbDefaults) Put(record + f.offset, f.width, f.value);
    CTechProfile p;
    const int path[] = {REGID_Techs, ProfileNumber(TECHTYPE_R4GcTrunk), REGID_R4GcVirtBoards, ProfileNumber(b)};
    for (const VbEntry& e : kVbEntries) {
      bool exists = false;
      if (!p.Cd(path, 4) || !p.IdExists(e.id, &exists)) return false;
      if (!exists) continue;
      // The mere presence of such an entry fails the whole build; its value is not even read.
      if (e.offset < 0) return GCERR(), Err(e.code, "%s", e.refusal);
      int value = 0;
      if (!p.GetInt(e.id, &value)) return false;
      Put(record + e.offset, 4, value);
    }
  }
  start->data = IPCCLIB_START_DATA{IPCCLIB_START_VERSION, ',', static_cast<uint8_t>(count), start->boards.data(), -1, 0};
  return true;
}
