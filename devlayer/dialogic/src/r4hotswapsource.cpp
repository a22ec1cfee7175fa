/*
 * Turns the board events of the "ADMIN" channel into multicasts to the devices on the affected
 * boards. A static initializer gives the multicast manager a factory for the source; Start then
 * opens a consumer whose callback looks up the virtual boards of the physical board and broadcasts
 * to each by name. The callback uses no source object, just static data under a lock. IsSupported
 * runs a separate probe consumer with callbacks that do nothing, so asking causes no broadcasts.
 */
#include "velim/r4hotswapsource.h"

#include <mutex>
#include <new>

#include "platform/process.h"

#include "vendor/srl.h"
#include "vendorapi/hotswap.h"
#include "vendorapi/trace.h"
#include "velim/errors.h"

namespace {

using AdminConsumer::AdminEvent;
using AdminConsumer::FilterCallbackAssoc;

constexpr int kMaxVirtualBoards = 256;
constexpr char kConsumerName[] = "R4 Hotswap";
constexpr char16_t kChannelName[] = u"ADMIN";
// The service's own numbers of the board events, as the trace shows them.
constexpr uint32_t kFirstEventId = 0x40005;

// Relies on the filters being consecutive and in the order of the names; values outside the range
// get the fallback text.
const char* EventName(uint32_t filter) {
  static const char* const kNames[] = {"Board Detected", "Board Removed", "Board Started",
                                       "Board Stopped", "Board About To Start", "Board About To Stop"};
  return filter >= AdminConsumer::BoardDetected && filter <= AdminConsumer::BoardAboutToStop
             ? kNames[filter - AdminConsumer::BoardDetected]
             : "Unknown event";
}

// Unavailable is sent when the board is about to stop, so devices hear of it before the stop; the
// stop itself goes out as Generic.
MULTICAST TypeOf(uint32_t filter) {
  switch (filter) {
    case AdminConsumer::BoardStarted: return MULTICAST_ResourceAvailable;
    case AdminConsumer::BoardAboutToStop: return MULTICAST_ResourceUnavailable;
    default: return MULTICAST_Generic;
  }
}

// On the service's thread: one broadcast per virtual board of the board.
void OnBoardEvent(const AdminEvent* event, void*) {
  if (!event) return;
  // The number is the filter's distance from BoardDetected added to the first id: BoardStarted,
  // two further on, shows as 0x40007.
  LogTrace(LOG_EVENTS, "@D Physical Board 0x%x Evt 0x%x %s\n", static_cast<unsigned>(event->physicalBoard),
           kFirstEventId + event->filter - AdminConsumer::BoardDetected, EventName(event->filter));
  static SRL_BOARD_NAME boards[kMaxVirtualBoards];
  static std::mutex lock;
  // The name array is shared by all calls, so the lock is held until the last broadcast has used
  // it.
  std::lock_guard guard(lock);
  // Goes in as the array's capacity and comes back as the number of boards; the loop checks both
  // limits.
  int count = kMaxVirtualBoards;
  if (SRLGetVirtualBoardsOnPhysicalBoard(event->physicalBoard, boards, &count) != 0) return;
  for (int i = 0; i < count && i < kMaxVirtualBoards; ++i) {
    boards[i].name[sizeof boards[i].name - 1] = '\0';
    CMulticastMgr::Broadcast(boards[i].name, CMulticastMgr::kHotswapInterest, TypeOf(event->filter), 0);
  }
}

// The probe's consumer hears the events and does nothing with them.
void IgnoreBoardEvent(const AdminEvent*, void*) {}

const FilterCallbackAssoc kProbeAssocs[] = {
    {AdminConsumer::BoardDetected, &IgnoreBoardEvent, nullptr},
    {AdminConsumer::BoardRemoved, &IgnoreBoardEvent, nullptr},
    {AdminConsumer::BoardStarted, &IgnoreBoardEvent, nullptr},
    {AdminConsumer::BoardStopped, &IgnoreBoardEvent, nullptr},
    {AdminConsumer::BoardAboutToStart, &IgnoreBoardEvent, nullptr},
    {AdminConsumer::BoardAboutToStop, &IgnoreBoardEvent, nullptr}};

const FilterCallbackAssoc kAssocs[] = {
    {AdminConsumer::BoardDetected, &OnBoardEvent, nullptr},     {AdminConsumer::BoardRemoved, &OnBoardEvent, nullptr},
    {AdminConsumer::BoardStarted, &OnBoardEvent, nullptr},      {AdminConsumer::BoardStopped, &OnBoardEvent, nullptr},
    {AdminConsumer::BoardAboutToStart, &OnBoardEvent, nullptr}, {AdminConsumer::BoardAboutToStop, &OnBoardEvent, nullptr}};

template <std::size_t N>
std::unique_ptr<DlgEventService::DlgAdminConsumer> MakeConsumer(const FilterCallbackAssoc (&assocs)[N]) {
  return std::make_unique<DlgEventService::DlgAdminConsumer>(kConsumerName, kChannelName, assocs, static_cast<int>(N),
                                                            "", 0);
}

// A call of the service that throws counts as a refusal.
template <class Call>
bool Refused(Call call) {
  try {
    // The call returns true for success, so the result is inverted here.
    return !call();
  } catch (...) {
    return true;
  }
}

// Listening can start and stop again.
bool ProbeService() {
  auto consumer = MakeConsumer(kProbeAssocs);
  if (!consumer->HasLibrary()) return false;
  if (Refused([&] { return consumer->StartListening(); })) return false;
  Sleep(200);
  return !Refused([&] { return consumer->StopListening(); });
}

// Gives null when memory runs out instead of throwing.
CMulticastSource* MakeSource() { return new (std::nothrow) CR4HotswapMulticastSource; }

// Devices that join an "R4 Hotswap" group get this source from the manager.
const bool s_factoryInstalled = (CMulticastMgr::SetHotswapSourceFactory(&MakeSource), true);

}  // namespace

CR4HotswapMulticastSource::CR4HotswapMulticastSource() = default;

CR4HotswapMulticastSource::~CR4HotswapMulticastSource() { Stop(); }

bool CR4HotswapMulticastSource::Start() {
  // A set m_consumer means listening is on, so a second Start changes nothing.
  if (m_consumer) return true;
  auto consumer = MakeConsumer(kAssocs);
  if (!consumer->HasLibrary())
    return ErrStore("R4HotswapMulticastSource", __LINE__), Err_(1, "Could not create event monitor");
  try {
    if (!consumer->StartListening()) return false;
  } catch (...) {
    return false;
  }
  // Stored after listening has begun; a failed start drops the consumer and Start can be tried
  // again.
  m_consumer = std::move(consumer);
  return true;
}

bool CR4HotswapMulticastSource::Stop() {
  if (!m_consumer) return true;
  // On a refusal the consumer is kept, so a later Stop can try again.
  if (Refused([&] { return m_consumer->StopListening(); })) return false;
  m_consumer.reset();
  return true;
}

bool CR4HotswapMulticastSource::IsSupported(bool* supported) {
  // Probed once, on the first call, which takes at least the 200 ms pause if listening starts. The
  // answer then holds for the life of the process, even if the service comes or goes later.
  static const bool answer = ProbeService();
  *supported = answer;
  return true;
}
