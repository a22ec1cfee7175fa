// The board hot-swap events as multicast events: every event of a physical
// board goes to the "R4 Hotswap" group of each of its virtual boards.
#pragma once
#include <memory>

#include "velim/multicast.h"

namespace DlgEventService {
class DlgAdminConsumer;
}

class CR4HotswapMulticastSource : public CMulticastSource {
 public:
  CR4HotswapMulticastSource();
  ~CR4HotswapMulticastSource() override;

  // Listens to the board administration service; true at once when listening.
  bool Start() override;
  // Stops listening; the consumer is kept while the service refuses.
  bool Stop() override;
  // Whether the board administration service lets a consumer listen and
  // stop, tried once per process; always succeeds.
  static bool IsSupported(bool* supported);

 private:
  std::unique_ptr<DlgEventService::DlgAdminConsumer> m_consumer;
};
