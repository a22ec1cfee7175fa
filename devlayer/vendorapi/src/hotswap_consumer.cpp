// The board administration consumer. Its family is the one bound by hand:
// the rows are the library's factory and method exports, the family is
// sought again on every call until its library loads, and no call runs under
// an exception handler (the creator catches what the library throws).
#include "vendorapi/hotswap.h"

#include <string>

#include "platform/text.h"
#include "wrapper_support.h"

namespace {

// Forwards calls on a board administration object to the exports of the vendor library, reached by
// address through a table that this enum indexes. The constructor tries to bind the family and,
// when the create export is there, keeps the instance it returns. The later calls test that
// instance: with one they go straight through the table, without one they write a not-found line
// and give a fallback where a value is due. The destructor does nothing without an instance. The
// order of the rows must match g_table entry for entry.
enum Row { kCreate, kStartListening, kDestroy, kGetStatus, kGetConsumerName, kGetChannelName, kDisableFilters,
           kEnableFilters, kIsFilterEnable, kStopListening, kRows };

// The position picks the export, not the name: kDestroy is 2, so the third entry must be the
// destroy export. A row added to one list alone would make Method cast an address to the wrong
// signature.
DialAPIFuncEntry g_table[kRows] = {
    {"DlgAdminConsumer_Create", nullptr},         {"DlgAdminConsumer_StartListening", nullptr},
    {"DlgAdminConsumer_Destroy", nullptr},        {"DlgAdminConsumer_getStatus", nullptr},
    {"DlgAdminConsumer_getConsumerName", nullptr}, {"DlgAdminConsumer_getChannelName", nullptr},
    {"DlgAdminConsumer_DisableFilters", nullptr}, {"DlgAdminConsumer_EnableFilters", nullptr},
    {"DlgAdminConsumer_IsFilterEnable", nullptr}, {"DlgAdminConsumer_StopListening", nullptr}};

VendorFamily g_family{" ", nullptr, "libdlgadminconsumerfw.dll", "This DLL contains the functions forHotSwap resources",
                      g_table, kRows, nullptr, true};

// Must stay a string literal, since it is joined at compile time with the method text that follows
// it.
#define CONSUMER "DlgEventService::DlgAdminConsumer::"

// The row of a call, the family bound when it can be; null when the library
// is missing.
void* RowOf(Row row) {
  BindFamily(g_family);
  return g_table[row].address;
}

// An object made without the library answers with the not-found line.
void NotFound(Row row, const char* fmt, ...) VAPI_PRINTF(2, 3);
void NotFound(Row row, const char* fmt, ...) {
  void* fn = RowOf(row);
  va_list ap;
  va_start(ap, fmt);
  std::string line = VendorPrintfV(fmt, ap);
  va_end(ap);
  // RowOf has just tried to bind again, so the row may have an address although the object was
  // made without one; null is passed in that case. The finished line goes through %s so that
  // percent signs in an argument are not read as a format.
  TraceNotFound(LogWriter(), Unbound(fn) ? fn : nullptr, "%s", line.c_str());
}

template <class Fn>
Fn Method(Row row) {
  // Does not bind. Callers come here with a non-null instance, which the constructor took from a
  // bound library. Fn must be the type of that very export, as the cast checks nothing.
  return reinterpret_cast<Fn>(g_table[row].address);
}

std::string Narrow(const char16_t* text) {
  if (!text) return "NULL";
  // Only the first character is tested, so the caller must pass terminated text.
  if (!Readable(text, sizeof *text)) return "<BadPtr>";
  return plat::U16ToUtf8(text);
}

}  // namespace

namespace DlgEventService {

DlgAdminConsumer::DlgAdminConsumer(const char* consumerName, const char16_t* channelName,
                                   const AdminConsumer::FilterCallbackAssoc* assocs, int count, const char* text,
                                   int value) {
  static const char kCall[] = CONSUMER "DlgAdminConsumer(%s, %s, 0x%p, %d, %s, %d)";
  const LOGWRITEF w = LogWriter();
  void* fn = RowOf(kCreate);
  // Kept in a string for the whole constructor because the entry and the result line both use its
  // c_str().
  const std::string channel = Narrow(channelName);
  if (Unbound(fn)) {
    TraceNotFound(w, fn, kCall, SafeStr(consumerName), channel.c_str(), VPtr(assocs), count, SafeStr(text), value);
    // Leaves m_instance unassigned; the other methods rely on it being null then.
    return;
  }
  TraceOnEntry(w, kCall, SafeStr(consumerName), channel.c_str(), VPtr(assocs), count, SafeStr(text), value);
  m_instance = reinterpret_cast<decltype(&DlgAdminConsumer_Create)>(fn)(consumerName, channelName, assocs, count, text, value);
  // Read right after the library call, because writing the trace can change the thread's last
  // error. It is put back at the end so that the caller sees the library's value.
  const DWORD lastError = GetLastError();
  TraceVoidResult(w, kCall, SafeStr(consumerName), channel.c_str(), VPtr(assocs), count, SafeStr(text), value);
  SetLastError(lastError);
}

DlgAdminConsumer::~DlgAdminConsumer() {
  if (!m_instance) return;
  const LOGWRITEF w = LogWriter();
  TraceOnEntry(w, CONSUMER "~DlgAdminConsumer()");
  Method<decltype(&DlgAdminConsumer_Destroy)>(kDestroy)(m_instance);
  const DWORD lastError = GetLastError();
  TraceVoidResult(w, CONSUMER "~DlgAdminConsumer()");
  SetLastError(lastError);
}

bool DlgAdminConsumer::StartListening() {
  if (m_instance) return Method<decltype(&DlgAdminConsumer_StartListening)>(kStartListening)(m_instance);
  NotFound(kStartListening, CONSUMER "StartListening()");
  return false;
}

bool DlgAdminConsumer::StopListening() {
  if (m_instance) return Method<decltype(&DlgAdminConsumer_StopListening)>(kStopListening)(m_instance);
  NotFound(kStopListening, CONSUMER "StopListening()");
  return false;
}

bool DlgAdminConsumer::IsFilterEnable(uint32_t event) {
  if (m_instance) return Method<decltype(&DlgAdminConsumer_IsFilterEnable)>(kIsFilterEnable)(m_instance, event);
  NotFound(kIsFilterEnable, CONSUMER "IsFilterEnable(%u)", event);
  return false;
}

void DlgAdminConsumer::EnableFilters(const uint32_t* events, int count) {
  // Returning the void call keeps the not-found line below from being written after a successful
  // forward.
  if (m_instance) return Method<decltype(&DlgAdminConsumer_EnableFilters)>(kEnableFilters)(m_instance, events, count);
  NotFound(kEnableFilters, CONSUMER "EnableFilters(0x%p, %d)", VPtr(events), count);
}

void DlgAdminConsumer::DisableFilters(const uint32_t* events, int count) {
  if (m_instance)
    return Method<decltype(&DlgAdminConsumer_DisableFilters)>(kDisableFilters)(m_instance, events, count);
  NotFound(kDisableFilters, CONSUMER "DisableFilters(0x%p, %d)", VPtr(events), count);
}

const char* DlgAdminConsumer::getChannelName() {
  if (m_instance) return Method<decltype(&DlgAdminConsumer_getChannelName)>(kGetChannelName)(m_instance);
  NotFound(kGetChannelName, CONSUMER "getChannelName()");
  return nullptr;
}

const char16_t* DlgAdminConsumer::getConsumerName() {
  if (m_instance) return Method<decltype(&DlgAdminConsumer_getConsumerName)>(kGetConsumerName)(m_instance);
  NotFound(kGetConsumerName, CONSUMER "getConsumerName()");
  return nullptr;
}

long DlgAdminConsumer::getStatus() {
  if (m_instance) return Method<decltype(&DlgAdminConsumer_getStatus)>(kGetStatus)(m_instance);
  NotFound(kGetStatus, CONSUMER "getStatus()");
  // Without an instance the status is -1, while the yes-or-no calls answer false and the name
  // calls null.
  return -1;
}

}  // namespace DlgEventService
