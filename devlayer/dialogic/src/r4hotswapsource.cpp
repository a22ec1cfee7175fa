#include "velim/r4hotswapsource.h"

#include <mutex>

#include "vendor/srl.h"
#include "vendorapi/hotswap.h"

namespace {

using AdminConsumer::AdminEvent;
using AdminConsumer::FilterCallbackAssoc;

constexpr int kMaxVirtualBoards = 256;
constexpr char kConsumerName[] = "R4 Hotswap";
constexpr char16_t kChannelName[] = u"DlgAdminChannel";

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
  static SRL_BOARD_NAME boards[kMaxVirtualBoards];
  static std::mutex lock;
  std::lock_guard guard(lock);
  int count = kMaxVirtualBoards;
  if (SRLGetVirtualBoardsOnPhysicalBoard(event->physicalBoard, boards, &count) != 0) return;
  for (int i = 0; i < count && i < kMaxVirtualBoards; ++i) {
    boards[i].name[sizeof boards[i].name - 1] = '\0';
    CMulticastMgr::Broadcast(boards[i].name, CMulticastMgr::kHotswapInterest, TypeOf(event->filter), 0);
  }
}

const FilterCallbackAssoc kAssocs[] = {
    {AdminConsumer::BoardDetected, &OnBoardEvent, nullptr},     {AdminConsumer::BoardRemoved, &OnBoardEvent, nullptr},
    {AdminConsumer::BoardStarted, &OnBoardEvent, nullptr},      {AdminConsumer::BoardStopped, &OnBoardEvent, nullptr},
    {AdminConsumer::BoardAboutToStart, &OnBoardEvent, nullptr}, {AdminConsumer::BoardAboutToStop, &OnBoardEvent, nullptr}};

std::unique_ptr<DlgEventService::DlgAdminConsumer> MakeConsumer() {
  return std::make_unique<DlgEventService::DlgAdminConsumer>(kConsumerName, kChannelName, kAssocs,
                                                            static_cast<int>(std::size(kAssocs)), "", 0);
}

}  // namespace

CR4HotswapMulticastSource::CR4HotswapMulticastSource() = default;

CR4HotswapMulticastSource::~CR4HotswapMulticastSource() { Stop(); }

bool CR4HotswapMulticastSource::Start() {
  if (m_consumer) return true;
  auto consumer = MakeConsumer();
  try {
    if (!consumer->HasLibrary() || !consumer->StartListening()) return false;
  } catch (...) {
    return false;
  }
  m_consumer = std::move(consumer);
  return true;
}

void CR4HotswapMulticastSource::Stop() {
  if (!m_consumer) return;
  try {
    m_consumer->StopListening();
  } catch (...) {
  }
  m_consumer.reset();
}

bool CR4HotswapMulticastSource::IsSupported(bool* supported) {
  static const bool answer = [] {
    try {
      auto consumer = MakeConsumer();
      return consumer->HasLibrary() && consumer->getStatus() >= 0;
    } catch (...) {
      return false;
    }
  }();
  *supported = answer;
  return true;
}
