// The hub's parsing and building alone, without sockets or threads: the
// five messages of 64 forwarded POSTs (the POST parsed by the hub, its 100
// Trying and the forwarded POST built, the forward parsed by the receiver,
// the receiver's 200 parsed and built again by the hub, the 100 and 200
// parsed by the sender). Steadier than the whole process's processor time,
// which the machine's scheduling bends by a fifth from run to run.
#include "message_parser.h"
#include "nxch_message.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

constexpr int kPosts = 64;

// Parses every message of bytes into m, calling fn after each.
template <class Fn>
void ParseAll(std::string_view bytes, hub::MessageParser& m, Fn&& fn) {
  while (!bytes.empty()) {
    m.Reset();
    std::size_t used = 0;
    m.Parse(bytes, &used);
    fn(bytes.substr(0, used));
    bytes.remove_prefix(used);
  }
}

void BM_HubParseAndBuild(benchmark::State& state) {
  const std::string host = "127.0.0.1:40123";
  std::string posts, oks;
  for (int i = 0; i < kPosts; ++i) {
    std::string cseq = std::to_string(1000 + i);
    posts += "POST bench-receiver1@" + host + " NXCH/1.1\r\nContact:bench-sender1@" + host + "\r\nCSeq:POST " +
             cseq + "\r\nContent-Length:10\r\nContent-Type:text;charset=utf8\r\n\r\nhello, hub";
    oks += "NXCH/1.1 200 OK\r\nCseq:POST " + cseq + "\r\n\r\n";
  }
  hub::MessageParser hubSide(false), receiver, sender;   // the hub decodes no forwarded body
  std::string forwarded, back;
  for (auto _ : state) {
    forwarded.clear();
    back.clear();
    ParseAll(posts, hubSide, [&](std::string_view raw) {
      hub::NXCHResponse trying(hub::status::Trying, hubSide.AnswerMethod(), hubSide.cseq);
      back += trying.Bytes();
      hub::NXCHRequestBytes forward(hubSide.method, hubSide.requestUri, hubSide.contact, hubSide.cseq,
                               hubSide.Body(raw), hubSide.priority, hubSide.contentType, hubSide.version);
      forwarded += forward.Bytes();
    });
    ParseAll(forwarded, receiver, [&](std::string_view) { benchmark::DoNotOptimize(receiver.cseq); });
    ParseAll(oks, hubSide, [&](std::string_view) {
      hub::NXCHResponse ok(hub::Status{hubSide.status, hubSide.reason.c_str()}, hub::METHOD_POST, hubSide.cseq);
      back += ok.Bytes();
    });
    ParseAll(back, sender, [&](std::string_view) { benchmark::DoNotOptimize(sender.cseq); });
  }
  state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(BM_HubParseAndBuild);

}  // namespace
