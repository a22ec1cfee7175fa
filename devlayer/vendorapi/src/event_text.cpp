// Event descriptions and the device-event trace line. The details a
// description asks of the device go through the wrappers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "vendor/calllog.h"
#include "vendor/fax.h"
#include "vendor/srl.h"
#include "vendor/voice.h"
#include "vendorapi/events.h"
#include "vendorapi/texts.h"

namespace {

// Builds the description and the trace line of a device event. TraceEventOfHandle gets the device
// and data from an event handle and passes them to TraceDeviceEvent, which joins the texts of
// GetEventDeviceName and GetEventText. The description is a name from the tables plus a detail
// chosen by event type. Several details are asked of the device at that moment, so they show its
// state when the text is made, not necessarily when the event arose.
struct EventName {
  long type;
  const char* name;
};

// The included rows must be in ascending order of type, because NameOf finds them by binary
// search. A row out of order can make itself or others impossible to find.
const EventName kNames[] = {
#include "event_names.inc"
};

constexpr long kDcbDigit = 0x8096;

const char* NameOf(long type) {
  // Conference names come first, so they win over a row for the same type in kNames.
  if (const char* name = FindCnfEventName(type)) return name;
  auto it = std::lower_bound(std::begin(kNames), std::end(kNames), type,
                             [](const EventName& row, long t) { return row.type < t; });
  // lower_bound yields the first row not below the type, which may belong to a higher one, so
  // equality has to be checked too.
  return it != std::end(kNames) && it->type == type ? it->name : "Unknown Event";
}

// Copies the bytes because event data need not be aligned for a 16-bit read. The result follows
// the machine's byte order. Int32At does the same at an offset.
unsigned Word16(const void* data) {
  uint16_t v;
  std::memcpy(&v, data, sizeof v);
  return v;
}

int32_t Int32At(const void* data, std::size_t offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(data) + offset, sizeof v);
  return v;
}

// The DCB digit record: conference at byte 1, time slot at byte 5, digits from 17.
void DcbDigitText(const void* data, char* text, int size) {
  if (!data) {
    std::snprintf(text, size, "DCB digit detected");
    return;
  }
  std::snprintf(text, size, "DCB digit %.64s detected on scb slot %d conf %d", static_cast<const char*>(data) + 17,
                Int32At(data, 5), Int32At(data, 1));
}

// The detail appended after the name; empty for events without one.
void Detail(long dev, long type, const void* data, char* out, std::size_t size) {
  out[0] = '\0';
  const int chdev = static_cast<int>(dev);
  // Only types 0x81 to 0x8B ask the device for its termination mask. 0xE0 shares the first case
  // below but lies outside this range, so it always reads " Data 0x0 Normal Termination".
  const unsigned long term = (type >= 0x81 && type <= 0x8B) ? static_cast<unsigned long>(ATDX_TERMMSK(chdev)) : 0;
  switch (type) {
    case 0x81: case 0x82: case 0x83: case 0x84: case 0x8A: case 0xE0:
      std::snprintf(out, size, " Data 0x%lx %s", term, TermMaskToStr(term));
      break;
    case 0x85: {
      long cp = ATDX_CPTERM(chdev);
      int n = std::snprintf(out, size, " Data 0x%lx %s", cp, CallProgressResultToStr(cp));
      // Result 0x100 is the call analysis error, and only then is the error code appended.
      // snprintf returns the length it wanted, so n must be below size before out + n can be used.
      if (cp == 0x100 && n > 0 && static_cast<std::size_t>(n) < size)
        std::snprintf(out + n, size - n, " 0x%lx", ATDX_CPERROR(chdev));
      break;
    }
    case 0x86:
      if (data)
        std::snprintf(out, size, "Data 0x%x %s", static_cast<const unsigned char*>(data)[2], CstEventToStr(Word16(data)));
      break;
    case 0x87:
      // Only 0 and 1 have a meaning here. Any other word leaves the detail empty.
      if (data && Word16(data) <= 1) std::snprintf(out, size, "Data 0x%x %s", Word16(data), Word16(data) ? "Offhook" : "Onhook");
      break;
    case 0x89:
      std::snprintf(out, size, " %s", SafeStr(ATDV_ERRMSGP(dev)));
      break;
    case 0x07: case 0xA3: {
      long error = ATDV_LASTERR(dev);
      std::snprintf(out, size, " Data 0x%lx %s", error, SafeStr(ATDV_ERRMSGP(dev)));
      break;
    }
    case 0xA1: case 0xA2:
      std::snprintf(out, size, " %s", PollTermMaskToStr(static_cast<unsigned long>(ATFX_TERMMSK(chdev))));
      break;
    case 0x2049: case 0x404D:
      if (data) std::snprintf(out, size, " Data 0x%x", Word16(data));
      break;
    case 0x204D:
      if (data) std::snprintf(out, size, " Data 0x%lx %s", static_cast<unsigned long>(Word16(data)), SignalBitsToStr(Word16(data)));
      break;
    case 0x20F0:
      if (data) std::snprintf(out, size, " Data 0x%x %s", Word16(data), SafeStr(ATDV_ERRMSGP(dev)));
      break;
    default:
      break;
  }
}

}  // namespace

void GetEventText(long dev, long type, const void* data, char* text, int size) {
  if (!text || size <= 0) return;
  if (type == kDcbDigit) return DcbDigitText(data, text, size);
  char detail[512];
  Detail(dev, type, data, detail, sizeof detail);
  std::snprintf(text, size, "%s%s", NameOf(type), detail);
}

void GetHiZDeviceName(long dev, long type, char* name, int size) {
  // Written first so that each early return below leaves a usable general name.
  std::snprintf(name, size, "HiZ Device");
  if (type != 0x3001) return;
  // The queries stay out of the trace.
  const int saved = SetLogNone();
  void* data = sr_getevtdatap(0);
  // The saved setting is put back after each library call, so logging is off only while that call
  // runs.
  SetDialogicAPILog(saved);
  char channel[64] = "";
  SetLogNone();
  int found = cl_GetChannel(static_cast<int>(dev), static_cast<CL_EVENTDATA*>(data), channel, sizeof channel);
  SetDialogicAPILog(saved);
  // A failed query, an empty text and a text that does not start with a number all end as 0, and
  // the general name stays.
  const int number = found == 0 ? std::atoi(channel) : 0;
  if (number < 1) return;
  long message = 0;
  int side = 0;
  char details[64] = "", trace[64] = "";
  SetLogNone();
  found = cl_GetMessageDetails(static_cast<int>(dev), &message, static_cast<CL_EVENTDATA*>(data), &side, details,
                               sizeof details, trace, sizeof trace);
  SetDialogicAPILog(saved);
  if (found != 0) return;
  // Ends the text in any case, since the library filled the buffer.
  details[sizeof details - 1] = '\0';
  const char letter = side == 1 ? 'N' : side == 2 ? 'U' : '?';
  const uint32_t word = Readable(data, sizeof(uint32_t)) ? static_cast<uint32_t>(Int32At(data, 0)) : 0;
  std::snprintf(name, size, "HiZ Chan %d Side %c %s 0x%x", number, letter, details, word);
}

void GetEventDeviceName(long dev, long type, char* name, int size) {
  if (size < 1 || !Readable(name, 1)) return;
  const char* srl = ATDV_NAMEP(dev);
  // The name is taken only if SafeStr hands back the same pointer. A null or replaced name becomes
  // "?".
  const char* text = srl && SafeStr(srl) == srl ? srl : "?";
  if (strcasecmp(text, "Invalid Device") == 0) {
    // Reached only when the voice library does not know the device. The second byte of the type
    // picks the source: 0x0804 has 0x08 there and goes to GlobalCall, while 0x3001 has both 0x3000
    // bits set and goes to the HiZ query.
    if (((type >> 8) & 0xFF) == 0x08) {
      text = GetGcDeviceName(dev);
    } else if ((type & 0x3000) == 0x3000) {
      GetHiZDeviceName(dev, type, name, size);
      return;
    }
  }
  std::snprintf(name, size, "%s", text);
}

void TraceDeviceEvent(void*, long dev, long type, const void* data) {
  // Tested first so that no device is queried while event logging is off.
  if (!IsLogEvents()) return;
  char name[128];
  GetEventDeviceName(dev, type, name, sizeof name);
  char text[1024];
  GetEventText(dev, type, data, text, sizeof text);
  if (data)
    WriteLine(LogWriter(), "@D Dev %d %s Evt 0x%x Data 0x%lx %s \n", static_cast<int>(dev), name,
              static_cast<uint32_t>(type), reinterpret_cast<unsigned long>(data), text);
  else
    WriteLine(LogWriter(), "@D Dev %d %s Evt 0x%x %s \n", static_cast<int>(dev), name, static_cast<uint32_t>(type), text);
  AfterLine();
}

void TraceEventOfHandle(LOGWRITEF, unsigned long evt_handle, long type) {
  long dev = sr_getevtdev(evt_handle);
  void* data = sr_getevtdatap(evt_handle);
  TraceDeviceEvent(nullptr, dev, type, data);
}
