// Event texts: the name by type, then the detail of the events that carry one,
// read from the event data or asked of the device.
#include "velim/eventtext.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/dynlib.h"

namespace {

// One row shape serves two purposes: an event type with its name, or a bit pattern with its text.
struct EventName {
  long type;
  const char* name;
};

// The included rows must be in ascending order of type, because NameOf searches them by halving. A
// row out of order can make itself or others impossible to find.
const EventName kNames[] = {
#include "eventtext_names.inc"
};

// Device queries, bound by name; a missing one answers 0 or an empty text.
struct StatusApi {
  long (*termmsk)(long) = nullptr;
  long (*cpterm)(long) = nullptr;
  long (*cperror)(long) = nullptr;
  long (*faxTermmsk)(long) = nullptr;
  long (*lasterr)(long) = nullptr;
  const char* (*errmsg)(long) = nullptr;
};

HMODULE LoadEither(const char* first, const char* second) {
  HMODULE lib = LoadLibrary(first);
  return lib ? lib : LoadLibrary(second);
}

// The libraries are loaded and the functions bound once, on the first call; the language makes
// other threads wait until that is done. The handles are not released here, so the bound pointers
// stay usable.
const StatusApi& Status() {
  static const StatusApi api = [] {
    StatusApi a;
    HMODULE voice = LoadEither("LIBDXXMT.DLL", "LIBDXXX.DLL");
    BindProc(voice, "ATDX_TERMMSK", a.termmsk);
    BindProc(voice, "ATDX_CPTERM", a.cpterm);
    BindProc(voice, "ATDX_CPERROR", a.cperror);
    BindProc(LoadEither("LIBFAXMT.DLL", "LIBFAX.DLL"), "ATFX_TERMMSK", a.faxTermmsk);
    HMODULE srl = LoadEither("LIBSRLMT.DLL", "LIBSRL.DLL");
    BindProc(srl, "ATDV_ERRMSGP", a.errmsg);
    BindProc(srl, "ATDV_LASTERR", a.lasterr);
    return a;
  }();
  return api;
}

long Ask(long (*fn)(long), long dev) { return fn ? fn(dev) : 0; }
const char* ErrMsg(long dev) {
  // A null answer becomes an empty text because the callers pass the result to "%s".
  const char* text = Status().errmsg ? Status().errmsg(dev) : nullptr;
  return text ? text : "";
}

const char* NameOf(long type) {
  // The search yields the first row whose type is not below the wanted one, which may be a larger
  // type or the end, hence the test for equality.
  auto it = std::lower_bound(std::begin(kNames), std::end(kNames), type,
                             [](const EventName& row, long t) { return row.type < t; });
  return it != std::end(kNames) && it->type == type ? it->name : "Unknown Event";
}

// Gives one reason only, the first row that matches, so the order of the rows is a priority and
// not the order of the bits. A mask of 0x41 gives "Terminating digit", although the "Max Digits"
// bit is set too. A mask with none of the listed bits gives an empty text.
const char* TermMaskToStr(unsigned long mask) {
  static const EventName kBits[] = {
      {0x40, "Terminating digit"}, {0x1, "Max Digits"},         {0x2, "Max Silence"},
      {0x4, "Max Nosilence"},      {0x8, "Loop Current Off"},   {0x10, "Inter Digit Delay"},
      {0x20, "Max Time"},          {0x100, "Stopped by user"},  {0x2000, "Tone on/off"},
      {0x200, "End of file"},      {0x80000, "I/O Device Error"}, {0x80, "Silence off"}};
  if (mask == 0) return "Normal Termination";
  for (const EventName& bit : kBits)
    if (mask & static_cast<unsigned long>(bit.type)) return bit.name;
  return "";
}

// Tested in the order 0x2, 0x4, 0x1, so 0x3 reads "Poll received" and 0x1 alone leaves the text
// empty. A mask of 0 falls through to the unknown text.
void PollTermMaskToStr(unsigned long mask, char* out, size_t size) {
  if (mask & 0x2)
    std::snprintf(out, size, "Poll received");
  else if (mask & 0x4)
    std::snprintf(out, size, "Voice request");
  else if (mask & 0x1)
    out[0] = '\0';
  else
    std::snprintf(out, size, "Unknown Term Mask 0x%lx", mask);
}

const char* CallProgressResultToStr(long result) {
  switch (result) {
    case 7: return "Line busy";
    case 8: return "No answer";
    case 9: return "No ringback";
    case 10: return "Call connected";
    case 11: return "Operator intercept";
    case 12: return "Call analysis stopped";
    case 17: return "No dialtone detected";
    case 18: return "Fax tone detected";
    case 0x100: return "Call analysis error";
    default: return "Unknown CP termination";
  }
}

const char* CstEventToStr(unsigned value) {
  switch (value) {
    case 1: return "Rings received";
    case 2: return "Silence on";
    case 3: return "Silenec off";
    case 4: return "Loop current on";
    case 5: return "Loop current off";
    case 6: return "Wink received";
    case 7: return "Ring off event";
    case 8: return "Digit Received";
    case 9: return "Digit tone off event";
    case 13: return "Loop current reversal  ";
    case 17: return "Tone ON  Received";
    case 18: return "Tone OFF Received";
    case 19: return "Stop ring detect state";
    default: return "Unknown CST event";
  }
}

// A row counts only when both of its bits are set. For 0x1033 the pairs 0x11 and 0x22 are
// complete, 0x110 and 0x220 are not, and 0x1000 is set, which gives "A On B On Wink". All the
// texts together take 48 characters, which fits the 64 byte buffer in Detail.
void SignalBitsToStr(unsigned bits, char* out, size_t size) {
  static const EventName kPairs[] = {{0x11, "A On "},  {0x110, "A Off "}, {0x22, "B On "},  {0x220, "B Off "},
                                     {0x44, "C On "},  {0x440, "C Off "}, {0x88, "D On "},  {0x880, "D Off "}};
  out[0] = '\0';
  for (const EventName& pair : kPairs)
    if ((bits & pair.type) == static_cast<unsigned>(pair.type)) std::strncat(out, pair.name, size - std::strlen(out) - 1);
  if (bits & 0x1000) std::strncat(out, "Wink", size - std::strlen(out) - 1);
}

// Copied byte by byte into place because event data need not be aligned; the value is in the
// machine's own byte order.
unsigned Word16(const void* data) {
  uint16_t v;
  std::memcpy(&v, data, sizeof v);
  return v;
}

// The offsets used here are 1 and 5, which are not multiples of four, so a direct read through an
// int pointer would be misaligned.
int32_t Int32At(const void* data, size_t offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(data) + offset, sizeof v);
  return v;
}

// The DCB digit record: conference at byte 1, time slot at byte 5, digits from 17.
void DcbDigitText(const void* data, char* text, int size) {
  if (!data) {
    std::snprintf(text, size, "DCB digit %s detected on scb slot %d conf %d", "", 0, 0);
    return;
  }
  const char* digits = static_cast<const char*>(data) + 17;
  // The precision stops the digits at 64 characters, even if no terminator comes before that.
  std::snprintf(text, size, "DCB digit %.64s detected on scb slot %d conf %d", digits, Int32At(data, 5),
                Int32At(data, 1));
}

// The detail appended after the name; empty for events without one.
void Detail(long dev, long type, const void* data, char* out, size_t size) {
  out[0] = '\0';
  const StatusApi& api = Status();
  // Only types 0x81 to 0x8B ask the voice library for the termination mask; for others the device
  // is not queried here and the value is 0.
  long term = (type >= 0x81 && type <= 0x8B) ? Ask(api.termmsk, dev) : 0;
  char buf[64];
  switch (type) {
    case 0x81: case 0x82: case 0x83: case 0x84: case 0x8A: case 0xE0:
      std::snprintf(out, size, " Data 0x%lx %s", term, TermMaskToStr(term));
      break;
    case 0x85: {
      // The result 0x100 alone, "Call analysis error", has a second number, asked of the device
      // and appended in hex. The tests on n make sure the first part was written in full, so that
      // size - n stays positive.
      long cp = Ask(api.cpterm, dev);
      int n = std::snprintf(out, size, " Data 0x%lx %s", cp, CallProgressResultToStr(cp));
      if (cp == 0x100 && n > 0 && static_cast<size_t>(n) < size)
        std::snprintf(out + n, size - n, " 0x%lx", Ask(api.cperror, dev));
      break;
    }
    case 0x86:
      // The word at offset 0 picks the text and the byte at offset 2 is printed as its data, so
      // the record must hold at least three bytes.
      if (data)
        std::snprintf(out, size, "Data 0x%x %s", static_cast<const unsigned char*>(data)[2],
                      CstEventToStr(Word16(data)));
      break;
    case 0x87:
      // Only 0 (on hook) and 1 (off hook) have a text; another value leaves the detail empty.
      if (data && Word16(data) <= 1) std::snprintf(out, size, "Data 0x%x %s", Word16(data), Word16(data) ? "Offhook" : "Onhook");
      break;
    case 0x89:
      std::snprintf(out, size, " %s", ErrMsg(dev));
      break;
    case 0x07: case 0xA3:
      std::snprintf(out, size, " Data 0x%lx %s", Ask(api.lasterr, dev), ErrMsg(dev));
      break;
    case 0xA1: case 0xA2:
      // The longest text, the unknown mask with 16 hex digits, takes 36 characters and fits buf.
      PollTermMaskToStr(Ask(api.faxTermmsk, dev), buf, sizeof buf);
      std::snprintf(out, size, " %s", buf);
      break;
    case 0x2049: case 0x404D:
      if (data) std::snprintf(out, size, " Data 0x%x", Word16(data));
      break;
    case 0x204D:
      if (data) {
        SignalBitsToStr(Word16(data), buf, sizeof buf);
        std::snprintf(out, size, " Data 0x%lx %s", static_cast<unsigned long>(Word16(data)), buf);
      }
      break;
    case 0x20F0:
      if (data) std::snprintf(out, size, " Data 0x%x %s", Word16(data), ErrMsg(dev));
      break;
    default:
      break;
  }
}

}  // namespace

void GetEventText(long dev, long type, const void* data, char* text, int size) {
  // Past this test size is positive, so its conversion to an unsigned size in the calls below
  // cannot wrap to a huge value.
  if (!text || size <= 0) return;
  // This event's text stands alone: neither the name from the table nor a detail is added.
  if (type == 0x8096) return DcbDigitText(data, text, size);
  char detail[512];
  Detail(dev, type, data, detail, sizeof detail);
  // A result longer than the caller's buffer is cut and still terminated.
  std::snprintf(text, size, "%s%s", NameOf(type), detail);
}
