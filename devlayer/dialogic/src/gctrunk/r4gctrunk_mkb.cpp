// CR4GcTrunk: the make-call blocks of ISDN and SS7 lines: one table of
// their fields gives the defaults and the parameters that set them.
#include <cstring>
#include <vector>

#include "gcinternal.h"
#include "r4gctrunk.h"
#include "velim/ovglobal.h"

namespace {

// Serves both as the size of a text field and as the mark that a field is text, so no numeric
// field may be 32 wide.
constexpr int kText = 32;  // a 32-byte text field
constexpr REGID kNone = static_cast<REGID>(-1);

// One row drives three things: the default bytes, the parameter row offered to callers and the
// place a parameter writes to. A changed offset therefore needs changing only here.
struct BlockField {
  REGID id;  // kNone: no parameter sets it
  int offset, width;
  long value;  // the default; texts are empty
};
// Numbers are stored lowest byte first over their whole width, so the completion point's 255
// becomes FF 00 00 00, not four FF bytes. Bytes 115 to 118 belong to no row and keep the 0xFF
// fill.
constexpr BlockField kIsdnFields[] = {
    {REGID_R4GcMKBXferCap, 0, 1, 0},           {REGID_R4GcMKBXferMode, 1, 1, 0},
    {REGID_R4GcMKBXferRate, 2, 1, 16},         {REGID_R4GcMKBUsrL1Protocol, 3, 1, 2},
    {REGID_R4GcMKBUsrRate, 4, 1, 255},         {REGID_R4GcMKBDestNumType, 5, 1, 4},
    {REGID_R4GcMKBDestNumPlan, 6, 1, 1},       {REGID_R4GcMKBDestSubNumType, 7, 1, 255},
    {REGID_R4GcMKBDestSubNumPlan, 8, 1, 255},  {REGID_R4GcMKBDestSubPhoneNr, 9, kText, 0},
    {REGID_R4GcMKBOrigNumType, 41, 1, 0},      {REGID_R4GcMKBOrigNumPlan, 42, 1, 0},
    {REGID_R4GcMKBOrigPhoneNr, 43, kText, 0},  {REGID_R4GcMKBOrigSubNumType, 75, 1, 255},
    {REGID_R4GcMKBOrigSubNumPlan, 76, 1, 255}, {REGID_R4GcMKBOrigSubPhoneNr, 77, kText, 0},
    {REGID_R4GcMKBFacilityFeatureService, 109, 1, 255}, {REGID_R4GcMKBFacilityCodingValue, 110, 1, 255},
    {REGID_R4GcMKBCompletionPoint, 111, 4, 255}, {kNone, 119, 4, 0},
    {kNone, 123, 4, 0},
};
// These rows cover bytes 0 to 46 without a gap; whatever follows in the block stays 0xFF.
constexpr BlockField kSs7Fields[] = {
    {REGID_R4GcMKB7TransMediumReq, 0, 1, 0},   {REGID_R4GcMKB7DestNumType, 1, 1, 1},
    {REGID_R4GcMKB7DestNumPlan, 2, 1, 1},      {REGID_R4GcMKB7IntNetNumber, 3, 1, 0},
    {REGID_R4GcMKB7OrigNumType, 4, 1, 1},      {REGID_R4GcMKB7OrigNumPlan, 5, 1, 1},
    {REGID_R4GcMKB7OrigPhoneNr, 6, kText, 0},  {REGID_R4GcMKB7OrigPresRestrict, 38, 1, 0},
    {REGID_R4GcMKB7OrigScreen, 39, 1, 0},      {REGID_R4GcMKB7CallPartyCat, 40, 2, 0},
    {REGID_R4GcMKB7ForwardCallInd, 42, 2, 0},  {REGID_R4GcMKB7SatelliteInd, 44, 1, 255},
    {REGID_R4GcMKB7EchoDeviceInd, 45, 1, 255}, {REGID_R4GcMKB7ContCheckInd, 46, 1, 255},
};

// Only the low width bytes are kept: 300 in a one-byte field is stored as 44.
void Store(unsigned char* at, int width, long value) {
  for (int i = 0; i < width; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The fill comes first because the rows do not cover the whole block.
template <size_t N, size_t M>
void FillDefaults(std::array<unsigned char, N>& block, const BlockField (&fields)[M]) {
  block.fill(0xFF);
  for (const BlockField& f : fields) {
    // Texts are cleared here instead of going through Store, whose shift would run past the size
    // of a long at this width.
    if (f.width == kText)
      std::memset(block.data() + f.offset, 0, kText);
    else
      Store(block.data() + f.offset, f.width, f.value);
  }
}

// The field a parameter sets and whether it lies in the SS7 block.
const BlockField* FieldOf(REGID id, bool* ss7) {
  // The ISDN table is searched first, so an id must not appear in both tables.
  for (const BlockField& f : kIsdnFields)
    if (f.id == id) return *ss7 = false, &f;
  for (const BlockField& f : kSs7Fields)
    if (f.id == id) return *ss7 = true, &f;
  return nullptr;
}

}  // namespace

std::span<const GcParmRow> CR4GcTrunk::MakeCallBlockParms() {
  // Built once, on the first call, and kept for the life of the process, so the returned span
  // stays valid.
  static const std::vector<GcParmRow> rows = [] {
    std::vector<GcParmRow> r{{REGID_R4GcMKBSetDefaults, kSetInt, 0, &CR4GcTrunk::SetMakeCallDefaults}};
    auto add = [&r](const BlockField& f) {
      if (f.id != kNone) r.push_back({f.id, f.width == kText ? kSetStr : kSetInt, 0, &CR4GcTrunk::SetMakeCallField});
    };
    for (const BlockField& f : kIsdnFields) add(f);
    for (const BlockField& f : kSs7Fields) add(f);
    return r;
  }();
  return rows;
}

void CR4GcTrunk::FillIsdnDefaults() { FillDefaults(m_isdnBlock, kIsdnFields); }
void CR4GcTrunk::FillSs7Defaults() { FillDefaults(m_ss7Block, kSs7Fields); }

// Where a make-call block is in use, this overwrites single fields set earlier, so it must come
// before them.
bool CR4GcTrunk::SetMakeCallDefaults(GcParmCall&) {
  InitMakeCallBlock();
  return true;
}

// Expects an id from MakeCallBlockParms; the lookup result is used without a null check. The id
// alone decides which block is written, not the kind of line that is open.
bool CR4GcTrunk::SetMakeCallField(GcParmCall& call) {
  bool ss7 = false;
  const BlockField* f = FieldOf(call.id, &ss7);
  unsigned char* at = (ss7 ? m_ss7Block.data() : m_isdnBlock.data()) + f->offset;
  if (f->width == kText) return Ovstrcpy(reinterpret_cast<char*>(at), call.textValue, kText);
  Store(at, f->width, call.intValue);
  return true;
}
