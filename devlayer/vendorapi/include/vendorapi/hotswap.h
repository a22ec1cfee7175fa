// The consumer of the board administration service: board events (detected,
// removed, started, stopped, about to start, about to stop) delivered to the
// callbacks registered per event filter, on the service library's own thread.
// The library is bound through a plain factory and method exports of ours
// (an ELF library cannot carry the class exports the service had), looked
// up again on every call until the library is found.
#pragma once
#include <cstdint>

namespace AdminConsumer {

enum EventFilter : uint32_t {
  BoardDetected = 1,
  BoardRemoved = 2,
  BoardStarted = 3,
  BoardStopped = 4,
  BoardAboutToStart = 5,
  BoardAboutToStop = 6,
};

struct AdminEvent {
  uint32_t filter;
  int physicalBoard;
};

using EventCallback = void (*)(const AdminEvent* event, void* context);

struct FilterCallbackAssoc {
  uint32_t filter;
  EventCallback callback;
  void* context;
};

}  // namespace AdminConsumer

namespace DlgEventService {

// With the library present every method goes straight to the library's
// object (whose creator traces the calls); without it the methods write their
// not-found lines and answer false, null or -1.
class DlgAdminConsumer {
 public:
  DlgAdminConsumer(const char* consumerName, const char16_t* channelName,
                   const AdminConsumer::FilterCallbackAssoc* assocs, int count, const char* text, int value);
  virtual ~DlgAdminConsumer();
  DlgAdminConsumer(const DlgAdminConsumer&) = delete;
  DlgAdminConsumer& operator=(const DlgAdminConsumer&) = delete;

  virtual bool StartListening();
  virtual bool StopListening();
  virtual bool IsFilterEnable(uint32_t event);
  virtual void EnableFilters(const uint32_t* events, int count);
  virtual void DisableFilters(const uint32_t* events, int count);
  virtual const char* getChannelName();
  virtual const char16_t* getConsumerName();
  virtual long getStatus();

  // The library made an object of its own for this one.
  bool HasLibrary() const { return m_instance != nullptr; }

 private:
  void* m_instance = nullptr;
};

}  // namespace DlgEventService

// The exports the service library offers in place of its class: a factory,
// a destroyer and one function per method, each taking the factory's object.
extern "C" {
void* DlgAdminConsumer_Create(const char* consumerName, const char16_t* channelName,
                              const AdminConsumer::FilterCallbackAssoc* assocs, int count, const char* text, int value);
bool DlgAdminConsumer_StartListening(void* consumer);
void DlgAdminConsumer_Destroy(void* consumer);
long DlgAdminConsumer_getStatus(void* consumer);
const char16_t* DlgAdminConsumer_getConsumerName(void* consumer);
const char* DlgAdminConsumer_getChannelName(void* consumer);
void DlgAdminConsumer_DisableFilters(void* consumer, const uint32_t* events, int count);
void DlgAdminConsumer_EnableFilters(void* consumer, const uint32_t* events, int count);
bool DlgAdminConsumer_IsFilterEnable(void* consumer, uint32_t event);
bool DlgAdminConsumer_StopListening(void* consumer);
}
