// Dispatch of the recognition client's notifications by type.
#include "vendorapi/notifiable_adapter.h"

#include <array>
#include <cstring>

#include "vendorapi/lines.h"
#include "vendorapi/texts.h"

namespace {

using Handler = void (VelimNotifiableAdapter::*)(const Notification&);
// Types 0 to 64 have a slot; Process ignores types outside that range.
constexpr int kTypes = 65;

// The handler of each type, from the one handler list.
constexpr std::array<Handler, kTypes> MakeHandlers() {
  // Slots start null and stay so for types that no row covers. Both ends of a row's range are
  // included, and where ranges overlap the later row wins. A range past the last slot fails to
  // compile, as the table is a constant expression.
  std::array<Handler, kTypes> handlers{};
#define VELIM_HANDLER_ROW(name, first, last) \
  for (int type = first; type <= last; ++type) handlers[type] = &VelimNotifiableAdapter::name;
  VELIM_NOTIFICATION_HANDLERS(VELIM_HANDLER_ROW)
#undef VELIM_HANDLER_ROW
  return handlers;
}

constexpr std::array<Handler, kTypes> kHandlers = MakeHandlers();

}  // namespace

int VelimNotifiableAdapter::Process(const Notification& notification) {
  if (IsLogOnEntry())
    TraceOnEntry(LogWriter(), "[%s] NotifiableAdapter::Process(%d, %s)", m_name, notification.GetNumber(),
                 SafeStr(notification.GetName()));
  const int type = notification.GetType();
  // The range is tested before the table is indexed. The result is 0 whether or not a handler ran.
  if (type >= 0 && type < kTypes && kHandlers[type]) (this->*kHandlers[type])(notification);
  return 0;
}

int VelimNotifiableAdapter::SetValue(int value) { return m_value = value; }

void VelimNotifiableAdapter::OnUnhandled(const Notification& notification) {
  if (IsLogOnEntry())
    TraceOnEntry(LogWriter(), "[%s] NotifiableAdapter::Process(%d, %s). No Handler", m_name,
                 notification.GetNumber(), SafeStr(notification.GetName()));
}

// The list that fills the table also defines the handlers, each passing its notification to
// OnUnhandled.
#define VELIM_DEFINE_HANDLER(name, first, last) \
  void VelimNotifiableAdapter::name(const Notification& notification) { OnUnhandled(notification); }
VELIM_NOTIFICATION_HANDLERS(VELIM_DEFINE_HANDLER)
#undef VELIM_DEFINE_HANDLER

void VelimNotifiableAdapter::SetName(const char* name) {
  std::strncpy(m_name, name ? name : "", sizeof m_name - 1);
  // strncpy adds no terminator when the name fills the room it was given.
  m_name[sizeof m_name - 1] = '\0';
}
