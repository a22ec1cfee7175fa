// Dumps of the fax transfer table and the call-logging event data.
#include <string>

#include "dump_form.h"
#include "vendor/calllog.h"
#include "vendor/fax.h"
#include "vendorapi/dumps.h"
#include "vendorapi/texts.h"

namespace {

// The tables end at a null name and not at a value of 0, so 0 can also be the value of a real
// entry.
const ValueName kDataType[] = {{DF_TIFF, "DF_TIFF"}, {DF_RAW, "DF_RAW"}, {DF_ASCII, "DF_ASCII"}, {0, nullptr}};
const ValueName kPhdCont[] = {{DFC_EOP, "DFC_EOP"}, {DFC_MPS, "DFC_MPS"}, {DFC_EOM, "DFC_EOM"},
                              {DFC_MPG, "DFC_MPG"}, {DFC_AUTO, "DFC_AUTO"}, {0, nullptr}};
const ValueName kWidth[] = {{DF_WID1728, "DF_WID1728"}, {DF_WID2048, "DF_WID2048"}, {DF_WID2432, "DF_WID2432"},
                            {0, nullptr}};
const ValueName kResolution[] = {{DF_RESLO, "DF_RESLO"}, {DF_RESHI, "DF_RESHI"}, {0, nullptr}};
const ValueName kCoding[] = {{DF_MH, "DF_MH"}, {DF_MMR, "DF_MMR"}, {0, nullptr}};
// Unlike the tables above, which are matched on the whole value, these entries are tested bit by
// bit in dumpCL_EVENTDATA, so several names can apply to one result.
const ValueName kResultFlags[] = {{ECL_FIRST_MESSAGE, "ECL_FIRST_MESSAGE"},
                                  {ECL_CONNECT_MESSAGE, "ECL_CONNECT_MESSAGE"},
                                  {ECL_DISCONNECT_MESSAGE, "ECL_DISCONNECT_MESSAGE"},
                                  {ECL_LAST_MESSAGE, "ECL_LAST_MESSAGE"},
                                  {ECL_STATE_HAS_CHANGED, "ECL_STATE_HAS_CHANGED"},
                                  {ECL_WRONG_FIRST_MESSAGE, "ECL_WRONG_FIRST_MESSAGE"},
                                  {ECL_UNRECOGNIZED_L3MESSAGE, "ECL_UNRECOGNIZED_L3MESSAGE"},
                                  {ECL_UNRECOGNIZED_L2FRAME, "ECL_UNRECOGNIZED_L2FRAME"},
                                  {ECL_L2FRAMES_WERE_LOST, "ECL_L2FRAMES_WERE_LOST"},
                                  {ECL_L2LAYER_WAS_RESTARTED, "ECL_L2LAYER_WAS_RESTARTED"},
                                  {ECL_OUT_OF_MEMORY, "ECL_OUT_OF_MEMORY"},
                                  {0, nullptr}};

// A fax table without an end mark is not walked past this many entries.
constexpr unsigned kIottLimit = 256;
// Bits of io_type that are not kind bits of a device entry.
constexpr unsigned kDeviceBits = IO_CONT | IO_LINK | IO_EOT | IO_UIO;

// The link, end and similar bits are masked off first, so IO_MEM | IO_EOT still gives "IO_MEM".
// Nothing left means IO_DEV, and any other remainder is "Unknown".
const char* FaxKind(unsigned type) {
  unsigned kind = type & ~kDeviceBits;
  if (kind == 0) return "IO_DEV";
  if (kind == IO_MEM) return "IO_MEM";
  return "Unknown";
}

// Each mark brings its own leading " | " so that the result can follow the kind directly: IO_MEM
// with IO_LINK and IO_EOT is shown as "IO_MEM | IO_EOT | IO_LINK". Without marks the text is
// empty.
std::string Marks(unsigned type) {
  std::string marks;
  if (type & IO_CONT) marks += " | IO_CONT";
  if (type & IO_EOT) marks += " | IO_EOT";
  if (type & IO_LINK) marks += " | IO_LINK";
  return marks;
}

const char* TextOf(const ValueName* names, unsigned value) { return NameOrUnknown(names, value); }

}  // namespace

void dumpDF_IOTT(LOGWRITEF w, const DF_IOTT* p) {
  // This probe covers the first entry only; the loop has to probe each entry it reaches.
  StructDump d(w, "DF_IOTT", p, sizeof *p, 14);
  if (!d.ok()) return;
  const DF_IOTT* at = p;
  for (unsigned i = 0; at && i < kIottLimit; ++i) {
    // A link or a step to the next array element may lead out of readable memory, so the probe
    // must come before the copy. On this return the destructor of d still closes the bracket.
    if (!Readable(at, sizeof *at)) {
      d.Line("@S DF_IOTT = 0x%p : BadPtr\n", static_cast<const void*>(at));
      return;
    }
    auto r = ReadRecord<DF_IOTT>(at);
    d.Line("@S      IOTT entry #%u\n", i);
    d.Field("io_offset", "%ld", r.io_offset);
    d.Field("io_length", "%ld", r.io_length);
    d.Field("io_bufferp", "0x%p", static_cast<const void*>(r.io_bufferp));
    // The temporary string from Marks lives until the end of the whole call, so its c_str() is
    // valid while Field formats it.
    d.Field("io_type", "%hu [%s%s]", r.io_type, FaxKind(r.io_type), Marks(r.io_type).c_str());
    if (r.io_prevp) d.Field("io_prevp", "0x%p", static_cast<const void*>(r.io_prevp));
    if (r.io_nextp) d.Field("io_nextp", "0x%p", static_cast<const void*>(r.io_nextp));
    d.Field("io_datatype", "%hu [%s]", r.io_datatype, TextOf(kDataType, r.io_datatype));
    d.Field("io_datap", "0x%p", r.io_datap);
    d.Field("io_fhandle", "%d", r.io_fhandle);
    d.Field("io_phdcont", "%hu [%s]", r.io_phdcont, TextOf(kPhdCont, r.io_phdcont));
    d.Field("io_width", "%hu [%s]", r.io_width, TextOf(kWidth, r.io_width));
    d.Field("io_resln", "%u [%s]", r.io_resln, TextOf(kResolution, r.io_resln));
    d.Field("io_coding", "%u [%s]", r.io_coding, TextOf(kCoding, r.io_coding));
    // The end mark is tested after the fields, so the last entry is dumped too, and before the
    // step, so nothing behind the table is touched.
    if (r.io_type & IO_EOT) return;
    // A linked entry continues at io_nextp, any other at the next array element. IO_LINK with a
    // null io_nextp ends the loop through its test of at.
    at = (r.io_type & IO_LINK) ? r.io_nextp : at + 1;
  }
}

void dumpCL_EVENTDATA(LOGWRITEF w, const CL_EVENTDATA* p) {
  if (!IsLogStructs()) return;
  // The pointer is turned into a number because both lines below print it with %lx.
  const unsigned long address = reinterpret_cast<unsigned long>(p);
  if (!Readable(p, sizeof *p)) {
    WriteLine(w, "@S CL_EVENTDATA = 0x%lx : BadPtr\n", address);
    return;
  }
  auto r = ReadRecord<CL_EVENTDATA>(p);
  WriteLine(w, "@S CL_EVENTDATA ptr = 0x%lx\n", address);
  WriteLine(w, "@S Event time = %u\n", r.event_time);
  std::string names;
  // Names are added in table order, each with a leading blank. With no known flag set, the line
  // ends after the hex value.
  for (const ValueName* flag = kResultFlags; flag->name; ++flag)
    if (r.iResult & flag->value) names += std::string(" ") + flag->name;
  WriteLine(w, "@S iResult\t = 0x%x%s\n", r.iResult, names.c_str());
}
