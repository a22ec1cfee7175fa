// CTapiEvent: copy, parameters and the one-line description of each line
// message.
#include "tapievent.h"

#include <cstdio>
#include <cstdint>
#include <cstring>

#include "tapi/tapi.h"

namespace {

// Size reported to a caller that passes no buffer. It is a fixed figure; once a buffer is given,
// Describe reports the length of the text itself.
constexpr int kDescribeSize = 128;

struct Named {
  long value;
  const char* name;
};

// Rows are single bits but are matched as whole values: 0x4 gives "LINECALLSTATE_ACCEPTED", while
// 0x6 equals no row and comes out as "LINECALLSTATE_0x6".
const Named kCallStates[] = {
    {0x1, "LINECALLSTATE_IDLE"},           {0x2, "LINECALLSTATE_OFFERING"},
    {0x4, "LINECALLSTATE_ACCEPTED"},       {0x8, "LINECALLSTATE_DIALTONE"},
    {0x10, "LINECALLSTATE_DIALING"},       {0x20, "LINECALLSTATE_RINGBACK"},
    {0x40, "LINECALLSTATE_BUSY"},          {0x80, "LINECALLSTATE_SPECIALINFO"},
    {0x100, "LINECALLSTATE_CONNECTED"},    {0x200, "LINECALLSTATE_PROCEEDING"},
    {0x400, "LINECALLSTATE_ONHOLD"},       {0x800, "LINECALLSTATE_CONFERENCED"},
    {0x1000, "LINECALLSTATE_ONHOLDPENDCONF"}, {0x2000, "LINECALLSTATE_ONHOLDPENDTRANSFER"},
    {0x4000, "LINECALLSTATE_DISCONNECTED"}, {0x8000, "LINECALLSTATE_UNKNOWN"}};

// One message can report several changed items at once. Such a combination is not split into
// names: 0x18000, caller id plus called id, prints as "LINECALLINFOSTATE_0x18000".
const Named kCallInfoStates[] = {
    {0x1, "LINECALLINFOSTATE_OTHER"},          {0x2, "LINECALLINFOSTATE_DEVSPECIFIC"},
    {0x4, "LINECALLINFOSTATE_BEARERMODE"},     {0x8, "LINECALLINFOSTATE_RATE"},
    {0x10, "LINECALLINFOSTATE_MEDIAMODE"},     {0x20, "LINECALLINFOSTATE_APPSPECIFIC"},
    {0x40, "LINECALLINFOSTATE_CALLID"},        {0x80, "LINECALLINFOSTATE_RELATEDCALLID"},
    {0x100, "LINECALLINFOSTATE_ORIGIN"},       {0x200, "LINECALLINFOSTATE_REASON"},
    {0x400, "LINECALLINFOSTATE_COMPLETIONID"}, {0x800, "LINECALLINFOSTATE_NUMOWNERINCR"},
    {0x1000, "LINECALLINFOSTATE_NUMOWNERDECR"}, {0x2000, "LINECALLINFOSTATE_NUMMONITORS"},
    {0x4000, "LINECALLINFOSTATE_TRUNK"},       {0x8000, "LINECALLINFOSTATE_CALLERID"},
    {0x10000, "LINECALLINFOSTATE_CALLEDID"},   {0x20000, "LINECALLINFOSTATE_CONNECTEDID"},
    {0x40000, "LINECALLINFOSTATE_REDIRECTIONID"}, {0x80000, "LINECALLINFOSTATE_REDIRECTINGID"},
    {0x100000, "LINECALLINFOSTATE_DISPLAY"},   {0x200000, "LINECALLINFOSTATE_USERUSERINFO"},
    {0x400000, "LINECALLINFOSTATE_HIGHLEVELCOMP"}, {0x800000, "LINECALLINFOSTATE_LOWLEVELCOMP"},
    {0x1000000, "LINECALLINFOSTATE_CHARGINGINFO"}, {0x2000000, "LINECALLINFOSTATE_TERMINAL"},
    {0x4000000, "LINECALLINFOSTATE_DIALPARAMS"}, {0x8000000, "LINECALLINFOSTATE_MONITORMODES"}};

const Named kGatherTerms[] = {{0x1, "LINEGATHERTERM_BUFFERFULL"},
                              {0x2, "LINEGATHERTERM_TERMDIGIT"},
                              {0x4, "LINEGATHERTERM_FIRSTTIMEOUT"},
                              {0x8, "LINEGATHERTERM_INTERTIMEOUT"},
                              {0x10, "LINEGATHERTERM_CANCEL"}};

const Named kResults[] = {
#include "tapi_result_names.inc"
};

// Returns either the table's own string or 'out', so callers must use the returned pointer and not
// read 'out', which stays untouched when a name is found. 'out' has to live as long as the result
// is used.
template <size_t N>
const char* Lookup(const Named (&table)[N], long value, const char* unnamed, char* out, int size) {
  for (const Named& row : table)
    if (row.value == value) return row.name;
  // Both forms of the value are passed each time; formats with one conversion ignore the second
  // argument. The cut to 32 bits keeps a negative value at eight hex digits where long is wider:
  // an unnamed -5 gives 0xfffffffb and -5.
  std::snprintf(out, size, unnamed, static_cast<unsigned long>(static_cast<uint32_t>(value)), value);
  return out;
}

// Narrows a pointer-wide parameter to what %lx expects. On 64-bit Windows, where long has 32 bits,
// the upper half is dropped, so the log shows the low 32 bits.
unsigned long U(uintptr_t v) { return static_cast<unsigned long>(v); }

}  // namespace

const char* TapiCallStateName(unsigned long state, char* out, int size) {
  return Lookup(kCallStates, static_cast<long>(state), "LINECALLSTATE_0x%lx", out, size);
}

const char* TapiCallInfoStateName(unsigned long state, char* out, int size) {
  return Lookup(kCallInfoStates, static_cast<long>(state), "LINECALLINFOSTATE_0x%lx", out, size);
}

const char* TapiGatherTermName(unsigned long term, char* out, int size) {
  return Lookup(kGatherTerms, static_cast<long>(term), "LINEGATHERTERM_0x%lx", out, size);
}

// Zero is answered before the table is searched, so a successful reply adds no result text to its
// line and 'out' is not written.
const char* TapiResultName(long result, char* out, int size) {
  if (result == 0) return "";
  return Lookup(kResults, result, "TapiErr0x%lx=%ld", out, size);
}

CTapiEvent::~CTapiEvent() = default;

// Gives the message number first and then the three parameters, each narrowed to int. Device and
// Instance are not passed on here; a receiver that needs them has to read the event itself.
bool CTapiEvent::GetParams(int* p1, int* p2, int* p3, int* p4) const {
  *p1 = static_cast<int>(Message);
  *p2 = static_cast<int>(Param1);
  *p3 = static_cast<int>(Param2);
  *p4 = static_cast<int>(Param3);
  return true;
}

// The event's own members are plain integers, so memberwise assignment is a full copy and keeps no
// tie to the source, which may be a short-lived object on the callback's stack.
bool CTapiEvent::CopyFrom(const CTapiEvent& other) {
  *this = other;
  return true;
}

// Works in two modes. With size zero or less it only sets *needed and leaves 'text' alone, so a
// caller may ask for the size first. Otherwise it formats the line, cut to 'size' by snprintf, and
// *needed becomes the stored length plus its terminator.
bool CTapiEvent::Describe(char* text, int size, int* needed) const {
  if (size <= 0) return *needed = kDescribeSize, true;
  // Only the fallback forms are written here; names from the tables are returned directly. The
  // longest fallback, "TapiErr0x" with eight digits, "=" and an eleven-character decimal, takes 29
  // characters and a terminator.
  char name[48];
  const unsigned long dev = Device, p1 = U(Param1), p2 = U(Param2), p3 = U(Param3);
  switch (Message) {
    case LINE_ADDRESSSTATE:
      std::snprintf(text, size, "TAPI hDev=0x%lx LINE_ADDRESSSTATE Parms=0x%lx 0x%lx", dev, p1, p2);
      break;
    case LINE_CALLINFO:
      std::snprintf(text, size, "TAPI hCall=0x%lx LINE_CALLINFO %s", dev,
                    TapiCallInfoStateName(p1, name, sizeof name));
      break;
    case LINE_CALLSTATE:
      std::snprintf(text, size, "TAPI hCall=0x%lx %s Detail=0x%lx Priv=0x%lx", dev,
                    TapiCallStateName(p1, name, sizeof name), p2, p3);
      break;
    case LINE_CLOSE:
      std::snprintf(text, size, "TAPI hDev=0x%lx LINE_CLOSE", dev);
      break;
    case LINE_DEVSPECIFIC:
      std::snprintf(text, size, "TAPI hDevOrCall=0x%lx LINE_DEVSPECIFIC Parms=0x%lx 0x%lx 0x%lx", dev, p1, p2, p3);
      break;
    case LINE_DEVSPECIFICFEATURE:
      std::snprintf(text, size, "TAPI hDevOrCall=0x%lx LINE_DEVSPECIFICFEATURE Parms=0x%lx 0x%lx 0x%lx", dev, p1,
                    p2, p3);
      break;
    case LINE_GATHERDIGITS:
      std::snprintf(text, size, "TAPI hCall=0x%lx LINE_GATHERDIGITS %s", dev,
                    TapiGatherTermName(p1, name, sizeof name));
      break;
    case LINE_GENERATE:
      std::snprintf(text, size, "TAPI hCall=0x%lx LINE_GENERATE Reason=0x%lx", dev, p1);
      break;
    case LINE_LINEDEVSTATE:
      std::snprintf(text, size, "TAPI hDev=0x%lx LINE_LINEDEVSTATE Parms=0x%lx 0x%lx 0x%lx", dev, p1, p2, p3);
      break;
    case LINE_MONITORDIGITS:
      // The digit is in the low byte of parameter 1 and is printed as a character; parameter 2
      // holds the mode.
      std::snprintf(text, size, "TAPI hCall=0x%lx LINE_MONITORDIGITS digit=%c mode=0x%lx", dev,
                    static_cast<char>(p1 & 0xFF), p2);
      break;
    case LINE_MONITORMEDIA:
      std::snprintf(text, size, "TAPI hCall=0x%lx LINE_MONITORMEDIA mode=0x%lx", dev, p1);
      break;
    case LINE_MONITORTONE:
      std::snprintf(text, size, "TAPI hCall=0x%lx LINE_MONITORTONE Parm=0x%lx", dev, p1);
      break;
    case LINE_REPLY:
      // Parameter 1 is the request id that the asynchronous call returned, parameter 2 its result.
      // The result arrives unsigned, so it goes through int32_t to regain its sign; otherwise a
      // negative error code would match no row where long is 64 bits.
      std::snprintf(text, size, "TAPI LINE_REPLY ReqID=0x%lx %s", p1,
                    TapiResultName(static_cast<int32_t>(p2), name, sizeof name));
      break;
    case LINE_REQUEST:
      std::snprintf(text, size, "TAPI LINE_REQUEST Parms=0x%lx 0x%lx 0x%lx", p1, p2, p3);
      break;
    // A message without a case of its own still gets a line with its raw number and parameters.
    // The handle is labelled hDevOrCall because its kind is not known here.
    default:
      std::snprintf(text, size, "TAPI hDevOrCall=0x%lx Msg=0x%lx Parms=0x%lx 0x%lx 0x%lx", dev,
                    static_cast<unsigned long>(Message), p1, p2, p3);
      break;
  }
  *needed = static_cast<int>(std::strlen(text)) + 1;
  return true;
}
