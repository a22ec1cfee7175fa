// Many registered clients that read what the hub forwards to them and never
// answer, for the tests and benchmarks of the server's forward table: a
// sender fills each one's table, then they all leave at once.
#pragma once
#include "wire_client.h"

#include "net/poller.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hub {

class DestinationCrowd {
 public:
  ~DestinationCrowd();

  // Connects and registers 'count' clients named prefix0, prefix1, ...;
  // false when one could not.
  bool Gather(std::uint16_t port, int count, const std::string& prefix);
  // POSTs from the sender, 'each' to every member, member after member;
  // the number the server acknowledged (100 Trying).
  std::size_t Fill(WireClient& sender, std::uint32_t each);
  // Closes every member's connection, one right after the other.
  void Leave();

 private:
  void Drain();

  std::string prefix_;
  std::vector<std::unique_ptr<WireClient>> members_;
  net::Poller poller_;
  std::thread drainer_;
  std::atomic<bool> stop_{false};
};

}  // namespace hub
