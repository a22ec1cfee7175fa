// What the generated wrappers use: the binding, the line writers, the texts,
// the result writers and the dumps.
#pragma once
#include <cstddef>
#include <string>
#include <type_traits>

#include "binding.h"
#include "platform/error.h"
#include "vendorapi/dumps.h"
#include "vendorapi/events.h"
#include "vendorapi/lines.h"
#include "vendorapi/results.h"
#include "vendorapi/station_texts.h"
#include "vendorapi/texts.h"

#define VAPI_HIDDEN __attribute__((visibility("hidden")))

// An address for "%p": object and function pointers alike.
template <class T>
const void* VPtr(T* p) {
  if constexpr (std::is_function_v<T>)
    return reinterpret_cast<const void*>(p);
  else
    return p;
}
inline const void* VPtr(std::nullptr_t) { return nullptr; }

// A text maker's answer for "%s": a text, or a string built for the line.
inline const char* TextOf(const char* text) { return text; }
inline const char* TextOf(const std::string& text) { return text.c_str(); }

// The not-found line that fits the row: the library or the function missing.
void TraceNotFound(LOGWRITEF w, const void* row, const char* fmt, ...) VAPI_PRINTF(3, 4);

// A value text that lives until the end of the full expression.
struct ValueText {
  char text[24];
};
// HexPtrToStr of an address a member returned.
ValueText HexValueText(const void* p);

// The first entry of a channel-name list, or null when the list cannot be read
// (the entry itself is for SafeStr to test).
const char* ChNamesFirst(char** list);
// What ATDX_CHNAMES gives when it cannot ask the library.
extern char** const kUnknownDeviceNames;

// The name of a configuration-manager result code.
const char* NcmResultToStr(int code);
// dumpNcmString of the list a caller's list address holds.
struct NCM_NAME_NODE;
void dumpNcmList(LOGWRITEF w, NCM_NAME_NODE** list);

// The GlobalCall handle queries of the device-name text: quiet, no result line.
int GcGetResourceHForName(long linedev, int* resourceh, int type);
int GcGetNetworkHForName(long linedev, int* networkh);
