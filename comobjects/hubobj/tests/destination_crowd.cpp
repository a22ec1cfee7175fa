#include "destination_crowd.h"

#include "net/socket.h"

#include <algorithm>

namespace hub {
namespace {

constexpr int kAnswerWaitMs = 10000;
// POSTs to one member in one write: their answers fit in the socket
// buffers while the sender is still writing.
constexpr std::uint32_t kPostsPerWrite = 256;

}  // namespace

DestinationCrowd::~DestinationCrowd() { Leave(); }

bool DestinationCrowd::Gather(std::uint16_t port, int count, const std::string& prefix) {
  prefix_ = prefix;
  for (int i = 0; i < count; ++i) {
    auto c = std::make_unique<WireClient>();
    MessageParser m;
    if (!c->Connect(port) || !c->Send(c->Register(prefix + std::to_string(i), 1)) || !c->Read(&m, kAnswerWaitMs) ||
        m.status != 200)
      return false;
    members_.push_back(std::move(c));
  }
  drainer_ = std::thread([this] { Drain(); });
  return true;
}

// Reads and drops whatever reaches the members, so that the server can
// always hand them more.
void DestinationCrowd::Drain() {
  for (const auto& c : members_) poller_.Add(c->Socket(), c.get(), false);
  net::PollEvent events[128];
  char buf[65536];
  while (!stop_) {
    bool woken = false;
    int n = poller_.Wait(events, 128, -1, &woken);
    for (int i = 0; i < n; ++i) {
      int fd = static_cast<WireClient*>(events[i].tag)->Socket();
      if (net::Receive(fd, buf, sizeof buf) == 0) poller_.Remove(fd);   // the server closed it
    }
  }
}

std::size_t DestinationCrowd::Fill(WireClient& sender, std::uint32_t each) {
  std::size_t acknowledged = 0;
  MessageParser m;
  std::string posts;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    // The POST to this member, numbered below: cheap beside the server's work.
    const std::string sample = sender.Request("POST", prefix_ + std::to_string(i) + "@" + sender.Host(), 0,
                                              "crowd-sender@" + sender.Host(), "x");
    const std::size_t at = sample.find("POST 0\r\n") + 5;
    const std::string_view head(sample.data(), at), tail(sample.data() + at + 1, sample.size() - at - 1);
    for (std::uint32_t first = 1; first <= each; first += kPostsPerWrite) {
      const std::uint32_t last = std::min(each, first + kPostsPerWrite - 1);
      posts.clear();
      for (std::uint32_t cseq = first; cseq <= last; ++cseq)
        posts.append(head).append(std::to_string(cseq)).append(tail);
      if (!sender.Send(posts)) return acknowledged;
      for (std::uint32_t cseq = first; cseq <= last; ++cseq) {
        if (!sender.Read(&m, kAnswerWaitMs)) return acknowledged;
        if (m.status == 100) ++acknowledged;
      }
    }
  }
  return acknowledged;
}

void DestinationCrowd::Leave() {
  stop_ = true;
  poller_.Wake();
  if (drainer_.joinable()) drainer_.join();
  for (auto& c : members_) c->Close();
  members_.clear();
}

}  // namespace hub
