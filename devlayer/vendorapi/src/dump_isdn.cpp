// Dumps of the ISDN call-control records.
#include <algorithm>
#include <cstring>

#include "dump_form.h"
#include "vendor/isdn.h"
#include "vendorapi/dumps.h"
#include "vendorapi/texts.h"

namespace {

// Matched on the whole value. The numbers have gaps, so 1, for example, gets the text of
// UnknownValueToStr. 0 is a real entry, since the table ends at the null name.
const ValueName kXferCap[] = {{0, "BEAR_CAP_SPEECH"},      {8, "BEAR_CAP_UNREST_DIG"}, {9, "BEAR_CAP_REST_DIG"},
                              {16, "BEAR_CAP_3DOT1K_AUDIO"}, {17, "BEAR_CAP_7K_AUDIO"},  {24, "BEAR_CAP_VIDEO"},
                              {0, nullptr}};
const ValueName kXferMode[] = {{0, "ISDN_ITM_CIRCUIT"}, {2, "ISDN_ITM_PACKET"}, {0, nullptr}};
const ValueName kXferRate[] = {{16, "BEAR_RATE_64KBPS"}, {0, nullptr}};
const ValueName kLayer1[] = {{1, "ISDN_UIL1_CCITTV110"}, {2, "ISDN_UIL1_G711ULAW"}, {3, "ISDN_UIL1_G711ALAW"},
                             {4, "ISDN_UIL1_G721ADCPM"}, {6, "ISDN_UIL1_H261"},     {7, "ISDN_UIL1_NONCCITT"},
                             {8, "ISDN_UIL1_CCITTV120"}, {9, "ISDN_UIL1_CCITTX31"}, {0, nullptr}};
// 13 and 17 to 20 have no entry and are shown with the unknown-value text. Keep the null name
// last, as the lookup has no other end.
const ValueName kUserRate[] = {
    {0, "ISDN_UR_EINI460"}, {1, "ISDN_UR_600"},   {2, "ISDN_UR_1200"},  {3, "ISDN_UR_2400"},    {4, "ISDN_UR_3600"},
    {5, "ISDN_UR_4800"},    {6, "ISDN_UR_7200"},  {7, "ISDN_UR_8000"},  {8, "ISDN_UR_9600"},    {9, "ISDN_UR_14400"},
    {10, "ISDN_UR_16000"},  {11, "ISDN_UR_19200"}, {12, "ISDN_UR_32000"}, {14, "ISDN_UR_48000"},  {15, "ISDN_UR_56000"},
    {16, "ISDN_UR_64000"},  {21, "ISDN_UR_134"},  {22, "ISDN_UR_100"},  {23, "ISDN_UR_75_1200"}, {24, "ISDN_UR_1200_75"},
    {25, "ISDN_UR_50"},     {26, "ISDN_UR_75"},   {27, "ISDN_UR_110"},  {28, "ISDN_UR_150"},    {29, "ISDN_UR_200"},
    {30, "ISDN_UR_300"},    {31, "ISDN_UR_12000"}, {0, nullptr}};
const ValueName kNumberType[] = {{0, "EN_BLOC_NUMBER"}, {1, "INTL_NUMBER"},    {2, "NAT_NUMBER"},
                                 {4, "LOC_NUMBER"},     {5, "OVERLAP_NUMBER"}, {0, nullptr}};
const ValueName kNumberPlan[] = {{0, "UNKNOWN_NUMB_PLAN"}, {1, "ISDN_NUMB_PLAN"}, {2, "TELEPHONY_NUMB_PLAN"},
                                 {9, "PRIVATE_NUMB_PLAN"}, {0, nullptr}};
const ValueName kSubAddress[] = {{0, "OSI_SUB_ADDR"}, {2, "USER_SPECIFIC_SUB_ADDR"}, {80, "IA_5_FORMAT"}, {0, nullptr}};
const ValueName kFeature[] = {{0, "ISDN_FEATURE"}, {1, "ISDN_SERVICE"}, {0, nullptr}};
const ValueName kIsdnCoding[] = {{1, "ISDN_SDN"},    {2, "ISDN_BN_PREF"}, {6, "ISDN_ACCUNET"},    {7, "ISDN_LONG_DS"},
                             {8, "ISDN_INT_800"}, {9, "ISDN_CA_TSC"},  {16, "ISDN_ATT_MULTIQ"}, {0, nullptr}};

// Upper limit of the data bytes logged for one block. FrameDump applies it before the size of the
// data array.
constexpr int kIsdnShownBytes = 50;

// The text of a fixed-size text field, within its size.
std::string Chars(const char* chars, std::size_t size) { return std::string(chars, strnlen(chars, size)); }

// A pointer line, "sapi"/"ces" and the data of a layer-2 kind of block.
template <class Block>
void FrameDump(LOGWRITEF w, const Block* p, const char* name, const char* shortName) {
  // The type is a template parameter, so any block with sapi, ces, length and a data array of
  // bytes can use this code. The flag is tested before the brackets are made, so with dumps off
  // there are no bracket calls.
  if (!IsLogStructs()) return;
  DumpBrackets brackets(true);
  if (!Readable(p, sizeof *p)) {
    WriteLine(w, "@S %s = 0x%p : BadPtr\n", name, static_cast<const void*>(p));
    return;
  }
  // The whole block is copied, data included, so the bytes shown below come from the copy and not
  // from the caller's memory.
  auto r = ReadRecord<Block>(p);
  WriteLine(w, "@S %s pointer = 0x%p\n", name, static_cast<const void*>(p));
  WriteLine(w, "@S %s sapi = %d, ces = %d\n", shortName, static_cast<int>(r.sapi), static_cast<int>(r.ces));
  int length = r.length;
  // A length of 60 gets an extra line with the original size, and the data line then says size 50.
  // A length of exactly 50 is not reported as cut.
  if (length > kIsdnShownBytes) {
    WriteLine(w, "@S %s data size=%d, truncating to %d for logging\n", shortName, length, kIsdnShownBytes);
    length = kIsdnShownBytes;
  }
  // The limit of 50 may still be more than the array holds, so the array's own size is applied as
  // well. The size printed next is therefore the number of bytes shown, not always the length in
  // the record.
  length = std::min<int>(length, sizeof r.data);
  WriteLine(w, "@S %s size=%d, data=[%s]\n", shortName, length, HexBytes(r.data, length).c_str());
}

}  // namespace

void dumpCC_PARM(LOGWRITEF w, const int32_t* p) {
  if (!IsLogStructs()) return;
  DumpBrackets brackets;
  // The value passes through uint32_t before it is widened. Where long has 64 bits, -1 is thus
  // printed as 0xffffffff and not with sixteen digits.
  if (!Readable(p, sizeof *p))
    WriteLine(w, "@S CC_PARM = 0x%p : BadPtr\n", static_cast<const void*>(p));
  else
    WriteLine(w, "@S      CC_PARM     = 0x%lx\n", static_cast<unsigned long>(static_cast<uint32_t>(ReadRecord<int32_t>(p))));
}

void dumpMAKECALL_BLK(LOGWRITEF w, const MAKECALL_BLK* p) {
  // The names carry the prefix "isdn." and are long, hence a name column of 36 where most dumps
  // use 13 or so.
  StructDump d(w, "MAKECALL_BLK", p, sizeof *p, 36);
  if (!d.ok()) return;
  // The full record is copied, but only its isdn member is kept and shown.
  auto r = ReadRecord<MAKECALL_BLK>(p).isdn;
  // Named prints the number and its name together: 8 gives "8[BEAR_CAP_UNREST_DIG]". A value
  // without an entry keeps its number and gets the unknown-value text, so nothing is lost from the
  // log.
  d.Named("isdn.BC_xfer_cap", r.BC_xfer_cap, kXferCap);
  d.Named("isdn.BC_xfer_mode", r.BC_xfer_mode, kXferMode);
  d.Named("isdn.BC_xfer_rate", r.BC_xfer_rate, kXferRate);
  d.Named("isdn.usrinfo_layer1_protocol", r.usrinfo_layer1_protocol, kLayer1);
  d.Named("isdn.usr_rate", r.usr_rate, kUserRate);
  d.Named("isdn.destination_number_type", r.destination_number_type, kNumberType);
  d.Named("isdn.destination_number_plan", r.destination_number_plan, kNumberPlan);
  d.Named("isdn.destination_sub_number_type", r.destination_sub_number_type, kSubAddress);
  // Printed as a bare number, without a table of names.
  d.Field("isdn.destination_sub_number_plan", "%u", r.destination_sub_number_plan);
  // Chars stops at the terminator or at the end of the field, whichever comes first, so a
  // completely filled field is not read past its end. The temporary string lives until Field has
  // returned.
  d.Field("isdn.destination_sub_phone_number", "%s",
          Chars(r.destination_sub_phone_number, sizeof r.destination_sub_phone_number).c_str());
  d.Named("isdn.origination_number_type", r.origination_number_type, kNumberType);
  d.Named("isdn.origination_number_plan", r.origination_number_plan, kNumberPlan);
  // This line sets its own column of 32, so its "=" stands four places to the left of the lines
  // written through Field.
  d.Line("@S      %-32s= %s\n", "isdn.origination_phone_number",
         Chars(r.origination_phone_number, sizeof r.origination_phone_number).c_str());
  d.Named("isdn.origination_sub_number_type", r.origination_sub_number_type, kSubAddress);
  d.Field("isdn.origination_sub_number_plan", "%u[%s]", r.origination_sub_number_plan,
          NameOrUnknown(kSubAddress, r.origination_sub_number_type));
  d.Field("isdn.origination_sub_phone_number", "%s",
          Chars(r.origination_sub_phone_number, sizeof r.origination_sub_phone_number).c_str());
  d.Named("isdn.facility_feature_service", r.facility_feature_service, kFeature);
  d.Named("isdn.facility_coding_value", r.facility_coding_value, kIsdnCoding);
  d.Field("isdn.completion_point", "%d", r.completion_point);
}

void dumpWAITCALL_BLK(LOGWRITEF w, const WAITCALL_BLK* p) {
  StructDump d(w, "WAITCALL_BLK", p, sizeof *p, 13);
  // Writes one fixed line after the header; no field of the block is shown.
  if (d.ok()) d.Line("@S dumpWAITCALL_BLK called.\n");
}

// The object does the whole dump: header or "BadPtr" line when it is built, closing bracket call
// at the end of the body. No field is shown.
void dumpPARM_INFO(LOGWRITEF w, const PARM_INFO* p) { StructDump d(w, "PARM_INFO", p, sizeof *p, 13, true); }

void dumpDLINK(LOGWRITEF w, const DLINK* p) { StructDump d(w, "DLINK", p, sizeof *p, 13, true); }

// The block type is deduced from p. The pointer line uses the full name, the lines with sapi, ces
// and data the short one.
void dumpL2_BLK(LOGWRITEF w, const L2_BLK* p) { FrameDump(w, p, "L2_BLK", "L2"); }

// Both names are the same here, so all lines of this dump begin alike.
void dumpNONCRN_BLK(LOGWRITEF w, const NONCRN_BLK* p) { FrameDump(w, p, "NONCRN_BLK", "NONCRN_BLK"); }

void dumpTERM_BLK(LOGWRITEF w, const TERM_BLK* p) {
  if (!IsLogStructs()) return;
  DumpBrackets brackets(true);
  // The probe only chooses between the two lines. The block is neither copied nor read here, so a
  // readable one shows just its address.
  if (!Readable(p, sizeof *p))
    WriteLine(w, "@S TERM_BLK = 0x%p : BadPtr\n", static_cast<const void*>(p));
  else
    WriteLine(w, "@S TERM_BLK pointer = 0x%p\n", static_cast<const void*>(p));
}
