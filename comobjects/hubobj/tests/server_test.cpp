// A hub server in this process, driven over loopback by raw clients: the
// statuses of every kind of request, semaphores passing on release and on a
// lost connection, the connection limit, and malformed, split and merged
// input.
#include "server_fixture.h"

#include "net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace hub {
namespace {

// The rows run in order against one server, and later ones depend on what earlier ones left
// behind. Row 1 creates list(1-3), so the same range again gives 200 and (1-4) gives 409. The pair
// 1-1001 and 1-1000 pins the largest size accepted. Moving a row can change the status of those
// after it.
TEST_F(HubServerTest, StatusOfEveryKindOfRequest) {
  auto c = Registered("statuses");
  auto unregistered = Connect();
  const std::string h = c->Host();
  struct Step {
    // Picks the connection that sends. The text in all but the last row is built by c, so the
    // unregistered row differs from its neighbours only in who asks, not in what is asked.
    WireClient* from;
    std::string request;
    // Compared whole with StatusOf's "code reason" text, so the wording in brackets is checked as
    // well as the number.
    const char* status;
  } steps[] = {
      {c.get(), c->Request("PUT", "var:list(1-3)@" + h, 1), "201 Created"},
      {c.get(), c->Request("PUT", "var:list(1-3)@" + h, 2), "200 OK"},
      {c.get(), c->Request("PUT", "var:list(1-4)@" + h, 3), "409 Conflict"},
      {c.get(), c->Request("PUT", "var:big(1-1001)@" + h, 4), "406 Not Acceptable (Created Object Too Big)"},
      {c.get(), c->Request("PUT", "var:big(1-1000)@" + h, 5), "201 Created"},
      {c.get(), c->Request("PUT", "var:one(1-0)@" + h, 6), "201 Created"},
      {c.get(), c->Request("GET", "var:one(1)@" + h, 7), "200 OK"},
      {c.get(), c->Request("GET", "var:one(2)@" + h, 8), "400 Bad Request (Variable Subscript Out of Range)"},
      {c.get(), c->Request("POST", "var:list(4)@" + h, 9, {}, "x"), "400 Bad Request (Variable Subscript Out of Range)"},
      {c.get(), c->Request("GET", "var:list(0)@" + h, 10), "400 Bad Request (Variable Subscript Out of Range)"},
      {c.get(), c->Request("GET", "var:list@" + h, 11), "400 Bad Request (Invalid or Missing Variable Subscript)"},
      {c.get(), c->Request("PUT", "var:list@" + h, 12), "400 Bad Request (Invalid or Missing Variable Subscript Range)"},
      {c.get(), c->Request("GET", "var:" + h, 13), "400 Bad Request (Null Variable)"},
      {c.get(), c->Request("GET", "var:nothing(1)@" + h, 14), "404 Not Found"},
      {c.get(), c->Request("CANCEL", "var:list(1)@" + h, 15), "405 Method Not Allowed (For Variable URI)"},
      {c.get(), c->Request("POST", "semaphore:s@" + h, 16), "405 Method Not Allowed (For Semaphore URI)"},
      {c.get(), c->Request("GET", "semaphore:" + h, 17), "400 Bad Request (No Semaphore Name)"},
      {c.get(), c->Request("PUT", "semaphore:none@" + h, 18), "404 Not Found"},
      {c.get(), c->Request("CANCEL", "semaphore:none@" + h, 19), "404 Not Found"},
      {c.get(), c->Request("GET", "semaphore:mine@" + h, 20), "201 Created"},
      {c.get(), c->Request("GET", "semaphore:mine@" + h, 21), "200 OK"},
      {c.get(), c->Request("CANCEL", "semaphore:mine@" + h, 22), "481 Transaction Does Not Exist"},
      {unregistered.get(), c->Request("GET", "semaphore:mine@" + h, 23), "403 Forbidden (Client Not Registered)"},
      {c.get(), c->Request("GET", "nobody@" + h, 24), "400 Bad Request (For Client URI)"},
      {c.get(), c->Request("POST", "nobody@" + h, 25, "statuses@" + h, "hi"), "404 Not Found"},
      {c.get(), c->Request("GET", "ftp:x@" + h, 26), "400 Bad Request (Bad Request URI)"},
      {c.get(), c->Request("REGISTER", h, 27), "400 Invalid Contact URI"},
      {c.get(), c->Request("REGISTER", h, 28, "var:x@" + h), "400 Invalid Contact URI"},
      {c.get(), "NXCH/1.2 200 OK\r\nCseq:GET 29\r\n\r\n", "400 Bad Request (For Client URI)"},
  };
  for (const Step& s : steps) {
    // A failed send ends the test, while a wrong status is only recorded and the later rows still
    // run. Each answer is read before the next request goes out, which ties a status to its row.
    ASSERT_TRUE(s.from->Send(s.request));
    EXPECT_EQ(StatusOf(*s.from), s.status) << s.request;
  }
}

TEST_F(HubServerTest, VariableValuesAndNames) {
  auto c = Registered("values");
  const std::string h = c->Host();
  MessageParser m;
  // The PUT body is the starting value of the elements: element 2 reads back as "init" without
  // having been posted to.
  ASSERT_TRUE(c->Send(c->Request("PUT", "var:v(1-2)@" + h, 1, {}, "init")));
  EXPECT_EQ(StatusOf(*c), "201 Created");
  ASSERT_TRUE(c->Send(c->Request("GET", "var:v(2)@" + h, 2)));
  ASSERT_TRUE(c->Read(&m, kWaitMs));
  EXPECT_EQ(m.message.text, u"init");
  // The explicit length 8 keeps the trailing zero byte, which a plain C string would lose. The
  // literal is split before the e because e is a hex digit and would otherwise join the \x9f
  // escape.
  ASSERT_TRUE(c->Send(c->Request("POST", "var:v(2)@" + h, 3, {}, std::string("gr\xc3\xbc\xc3\x9f" "e\0", 8))));
  EXPECT_EQ(StatusOf(*c), "200 OK");
  std::string raw;
  ASSERT_TRUE(c->Send(c->Request("GET", "var:v(2)@" + h, 4)));
  ASSERT_TRUE(c->Read(&m, kWaitMs, &raw));
  // Content-Length is 7: g and r, two bytes for each of the two UTF-8 letters, and e. The zero
  // byte posted as the eighth is not part of the value returned. The comparison is byte for byte,
  // so header order and spelling count too.
  EXPECT_EQ(raw, "NXCH/1.1 200 OK\r\nCseq:GET 4\r\nContent-Length:7\r\nContent-Type:text;charset=utf8\r\n\r\n"
                 "gr\xc3\xbc\xc3\x9f" "e");

  auto other = Registered("values2");
  // The name is still held by c's live connection, so a second connection cannot take it over.
  EXPECT_TRUE(other->Send(other->Register("values", 2)));
  EXPECT_EQ(StatusOf(*other), "409 Conflict");
  EXPECT_TRUE(c->Send(c->Register("values", 5)));
  EXPECT_EQ(StatusOf(*c), "200 OK");   // again on its own connection
}

// The queue is built in a fixed order, A owning, then B, then C. Each answer is awaited before the
// next request, since requests on different connections have no order of their own.
TEST_F(HubServerTest, SemaphoresPassToReachableWaiters) {
  auto a = Registered("sem-a");
  auto b = Registered("sem-b");
  auto c = Registered("sem-c");
  const std::string h = a->Host(), uri = "semaphore:relay@" + h;
  ASSERT_TRUE(a->Send(a->Request("GET", uri, 10)));
  EXPECT_EQ(StatusOf(*a), "201 Created");
  ASSERT_TRUE(b->Send(b->Request("GET", uri, 20)));
  EXPECT_EQ(StatusOf(*b), "182 Queued");
  // A second GET from a client already waiting is refused and does not replace the first. B's
  // place keeps number 20, which is the number it is told under at the end.
  ASSERT_TRUE(b->Send(b->Request("GET", uri, 21)));
  EXPECT_EQ(StatusOf(*b), "409 Conflict (Duplicate Request)");
  ASSERT_TRUE(c->Send(c->Request("GET", uri, 30)));
  EXPECT_EQ(StatusOf(*c), "182 Queued");
  // Waiting does not give the right to release: only A owns the semaphore at this point, so C's
  // PUT is refused and C stays in the queue.
  ASSERT_TRUE(c->Send(c->Request("PUT", uri, 31)));
  EXPECT_EQ(StatusOf(*c), "403 Forbidden");

  // B's connection goes; A's release skips B, C owns it and is told under
  // its GET's number.
  const int held = Connections();
  // The server must have noticed this close before A releases. Otherwise B would still look
  // reachable and could be handed the semaphore, and C's read below would time out.
  b->Close();
  ASSERT_TRUE(ConnectionsBecome(held - 1));
  ASSERT_TRUE(a->Send(a->Request("PUT", uri, 11)));
  EXPECT_EQ(StatusOf(*a), "200 OK");
  MessageParser m;
  ASSERT_TRUE(c->Read(&m, kWaitMs));
  EXPECT_EQ(m.status, 200);
  // The number is that of the GET that queued C, not 31 from the refused PUT, so a client can
  // match the late grant to the request it made.
  EXPECT_EQ(m.cseq, 30u);

  // C's connection is lost while it owns the semaphore: it passes to B,
  // which is told when it registers again.
  c->Close();
  // No wait for C's close is needed here. Whether the server sees the close or the new
  // registration first, the answer to REGISTER 40 comes before the grant for 20.
  auto b2 = Connect();
  ASSERT_TRUE(b2->Send(b2->Register("sem-b", 40)));
  std::vector<std::pair<std::uint32_t, int>> got;
  // A read that times out ends the loop early, so a missing grant shows up as a shorter list in
  // the comparison below.
  for (int i = 0; i < 2 && b2->Read(&m, kWaitMs); ++i) got.push_back({m.cseq, m.status});
  EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, int>>{{40, 200}, {20, 200}}));
}

TEST_F(HubServerTest, TheConnectionBeyondTheLimitIsClosed) {
  std::vector<std::unique_ptr<WireClient>> clients;
  for (int i = 0; i < kMaxServerConnections; ++i) {
    clients.push_back(Connect());
    // Each client asks something and is answered before the next connects. A connection that has
    // sent nothing may be dropped in favour of a new one, and then the extra client below would
    // get in instead of being turned away.
    ASSERT_TRUE(clients.back()->Send(clients.back()->Request("GET", "var:nothing(1)@" + clients.back()->Host(), 1)));
    ASSERT_EQ(StatusOf(*clients.back()), "404 Not Found");
  }
  auto last = clients.back().get();
  // With the limit reached, a connection already admitted is still served and can still register.
  ASSERT_TRUE(last->Send(last->Register("limit-last", 1)));
  MessageParser m;
  ASSERT_TRUE(last->Read(&m, kWaitMs));
  EXPECT_EQ(m.message.text, std::u16string(u"768"));
  auto extra = Connect();
  EXPECT_TRUE(extra->ClosedWithin(kWaitMs));
  // Destroys the client that last points to, so last must not be used from here on.
  clients.pop_back();
  // The slot is free only when the server's loop has handled the close; connecting sooner could be
  // refused like the extra client.
  ASSERT_TRUE(ConnectionsBecome(kMaxServerConnections - 1));
  auto again = Registered("limit-again");   // room again
}

// What the server does with input it cannot take: an answer naming the
// request's method and CSeq, nothing (the connection stays usable), or
// dropping the connection.
TEST_F(HubServerTest, MalformedInput) {
  enum class Outcome { Answer, Silent, Dropped };
  // Written out by hand because the table is built before any client exists to ask for its Host.
  const std::string h = "127.0.0.1:" + std::to_string(port_);
  struct Case {
    const char* what;
    // A std::string, so zero bytes can be sent. The binary case gives its length for that reason:
    // 4 junk bytes, 5 for " junk" and 4 for the two line ends make 13.
    std::string bytes;
    Outcome outcome;
    // Null when no answer is expected. It is independent of the outcome: the case with the
    // excessive Content-Length is answered with 400 and then dropped.
    const char* status;
    const char* cseq;  // the answer's Cseq line
  } cases[] = {
      {"bad Content-Length", "GET var:x(1)@" + h + " NXCH/1.1\r\nCSeq:GET 5\r\nContent-Length:ten\r\n\r\n",
       Outcome::Answer, "400 Bad Request", "Cseq:GET 5"},
      {"bad charset", "POST x@" + h + " NXCH/1.1\r\nCSeq:POST 6\r\nContent-Type:text;charset=latin1\r\n\r\n",
       Outcome::Answer, "400 Bad Request", "Cseq:POST 6"},
      {"CSeq missing: still a whole request", "GET var:x(1)@" + h + " NXCH/1.1\r\n\r\n", Outcome::Answer,
       "404 Not Found", "Cseq:GET 0"},
      {"version 1.2 status line: a request of its CSeq's method", "NXCH/1.2 200 OK\r\nCseq:GET 29\r\n\r\n",
       Outcome::Answer, "400 Bad Request (For Client URI)", "Cseq:GET 29"},
      {"unknown method, known CSeq method", "FROB x@" + h + " NXCH/1.1\r\nCSeq:PUT 30\r\n\r\n", Outcome::Answer,
       "400 Bad Request (For Client URI)", "Cseq:PUT 30"},
      {"no method known anywhere", "FROB x@" + h + " NXCH/1.1\r\nCSeq:FROB 443074507\r\n\r\n", Outcome::Silent,
       nullptr, nullptr},
      {"unknown method without CSeq number", "FROB x NXCH/1.1\r\nCSeq:FROB\r\n\r\n", Outcome::Silent, nullptr, nullptr},
      {"bad status line", "NXCH/1.1 2x0 OK\r\nCseq:POST 7\r\n\r\n", Outcome::Silent, nullptr, nullptr},
      {"only white space", "\r\n\r\n \t\r\n", Outcome::Silent, nullptr, nullptr},
      {"binary junk then a blank line", std::string("\x01\xff\x00\x7f junk\r\n\r\n", 13), Outcome::Silent, nullptr,
       nullptr},
      {"missing terminator", "GET var:x(1)@" + h + " NXCH/1.1\r\nCSeq:GET 8\r\n", Outcome::Dropped, nullptr, nullptr},
      {"body never complete", "POST x@" + h + " NXCH/1.1\r\nCSeq:POST 9\r\nContent-Length:10\r\n\r\nabc",
       Outcome::Dropped, nullptr, nullptr},
      {"oversize line", "GET " + std::string(kMaxMessageBytes + 10, 'A'), Outcome::Dropped, nullptr, nullptr},
      {"Content-Length past the limit", "POST x@" + h + " NXCH/1.1\r\nCSeq:POST 10\r\nContent-Length:4000000000\r\n\r\n",
       Outcome::Dropped, "400 Bad Request", "Cseq:POST 10"},
  };
  for (const Case& c : cases) {
    // A fresh connection for each case keeps leftover bytes or a drop in one from affecting the
    // next.
    auto client = Connect();
    ASSERT_TRUE(client->Send(c.bytes)) << c.what;
    if (c.status) {
      MessageParser m;
      std::string raw;
      ASSERT_TRUE(client->Read(&m, kWaitMs, &raw)) << c.what;
      EXPECT_EQ(std::to_string(m.status) + " " + m.reason, c.status) << c.what;
      // The line ends on both sides make this match a whole header line, so "Cseq:GET 5" is not
      // satisfied by "Cseq:GET 50".
      EXPECT_NE(raw.find(std::string("\r\n") + c.cseq + "\r\n"), std::string::npos) << c.what << ": " << raw;
    }
    // SetUp sets partialTimeout to 400 ms, well under the 3000 ms allowed here for a case that
    // leaves its message unfinished.
    if (c.outcome == Outcome::Dropped) {
      EXPECT_TRUE(client->ClosedWithin(kWaitMs)) << c.what;
      continue;
    }
    // The stream is in step again: the next message is the answer to the
    // next request (so a silent case sent nothing before it).
    ASSERT_TRUE(client->Send(client->Request("GET", "var:nothing(1)@" + h, 99))) << c.what;
    MessageParser next;
    ASSERT_TRUE(client->Read(&next, kWaitMs)) << c.what;
    EXPECT_EQ(std::to_string(next.status) + " " + next.reason, "404 Not Found") << c.what;
    // No case uses 99, so a stray or second answer to the malformed bytes cannot pass for this
    // one.
    EXPECT_EQ(next.cseq, 99u) << c.what;
  }
}

TEST_F(HubServerTest, SplitAndMergedRequests) {
  auto c = Connect();
  const std::string reg = c->Register("split", 1);
  // One byte per send with a pause between makes it likely that the server reads the request in
  // many pieces, with cuts inside lines and between the CR and LF.
  for (char byte : reg) {
    ASSERT_TRUE(c->Send(std::string(1, byte)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(StatusOf(*c), "200 OK");
  const std::string h = c->Host();
  // Three complete requests go out in a single send. Request 4 reads the variable that request 3
  // creates, so they also have to be carried out in sequence.
  ASSERT_TRUE(c->Send(c->Request("GET", "var:no(1)@" + h, 2) + c->Request("PUT", "var:split(1-1)@" + h, 3) +
                      c->Request("GET", "var:split(1)@" + h, 4)));
  std::vector<std::uint32_t> order;
  MessageParser m;
  while (order.size() < 3 && c->Read(&m, kWaitMs)) order.push_back(m.cseq);
  // Only the numbers are compared: one answer per request, in the order sent.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 3, 4}));
}

// Random cuts of good messages, random bytes and mutations of good
// messages, each on its own connection: the server stays up and keeps
// answering a well-formed client.
TEST_F(HubServerTest, SurvivesRandomInput) {
  auto good = Registered("fuzz-good");
  const std::string h = good->Host();
  const std::vector<std::string> seeds = {
      good->Register("fuzz-x", 1),
      good->Request("POST", "fuzz-x@" + h, 2, "fuzz-good@" + h, "payload"),
      good->Request("PUT", "var:f(1-3)@" + h, 3, {}, "v"),
      good->Request("GET", "semaphore:f@" + h, 4),
      "NXCH/1.1 200 OK\r\nCseq:POST 2\r\nContent-Length:1\r\n\r\nx",
  };
  // The fixed seed gives the same generator sequence on every run, so a failing round can be met
  // again.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = seeds[rng() % seeds.size()];
    // From 0 to 7 edits, so about one round in eight sends a seed message unchanged.
    int edits = static_cast<int>(rng() % 8);
    // An erase can empty the string, and the check then stops the loop before the modulo by a size
    // of zero.
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      std::size_t at = rng() % bytes.size();
      switch (rng() % 4) {
        case 0: bytes[at] = static_cast<char>(rng()); break;
        // at is below the size, as erase requires, and a count running past the end is cut short:
        // with 10 bytes, erasing 5 at position 8 removes 2.
        case 1: bytes.erase(at, 1 + rng() % 8); break;
        case 2: bytes.insert(at, std::string(1 + rng() % 40, static_cast<char>(rng()))); break;
        case 3: bytes.insert(at, "\r\n"); break;
      }
    }
    auto c = Connect();
    ASSERT_TRUE(c);
    // The results of this send and the read below are ignored, as a mutated message may be
    // answered, passed over or cause a drop. The 5 ms read keeps 300 rounds short.
    c->Send(bytes);
    MessageParser ignored;
    c->Read(&ignored, 5);
  }
  ASSERT_TRUE(good->Send(good->Request("GET", "var:nothing(1)@" + h, 50)));
  EXPECT_EQ(StatusOf(*good), "404 Not Found");
}

}  // namespace
}  // namespace hub

namespace hub {
namespace {

long ResidentBytes() {
  // The first two fields of statm are total and resident size in pages, hence the multiplication
  // by the page size. If the file cannot be read, the result is 0.
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Round trips of a registered client while others attack; false when one
// goes unanswered.
bool ServedMeanwhile(WireClient& c, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    MessageParser m;
    // The variable does not exist, so 404 is the proof of service. Numbers start at 1000 to stay
    // apart from those the tests use on the same connection.
    if (!c.Send(c.Request("GET", "var:nothing(1)@" + c.Host(), static_cast<std::uint32_t>(1000 + i))) ||
        !c.Read(&m, kWaitMs) || m.status != 404)
      return false;
  }
  return true;
}

// Large values set on every element of many variables are held once per
// variable, and what the variables may hold is bounded.
TEST_F(HubServerTest, VariablesCannotExhaustTheServersMemory) {
  auto good = Registered("bomb-good");
  auto bomber = Connect();
  const std::string h = bomber->Host();
  const std::string body(16000, 'b');
  const long before = ResidentBytes();
  // 76 variables of 1000 elements with 16000 bytes each would take about 1.2 GB if every element
  // had its own copy. Held once per variable they take about 1.2 MB, far below both bounds checked
  // afterwards.
  for (int i = 0; i < 76; ++i) {
    ASSERT_TRUE(bomber->Send(bomber->Request("PUT", "var:bomb" + std::to_string(i) + "(1-1000)@" + h, 1, {}, body)));
    ASSERT_EQ(StatusOf(*bomber), "201 Created") << i;
  }
  EXPECT_TRUE(ServedMeanwhile(*good, 20));
  EXPECT_LT(ServerResourceMgr::Shared().VariableBytes(), 8u << 20);
  // The line above trusts the manager's own count; this one measures the whole process, so memory
  // missing from that count would show as well.
  EXPECT_LT(ResidentBytes() - before, 64L << 20) << "one copy of a value set on every element";

  ServerOptions small;
  small.port = 0;
  // The budget is set relative to what is counted now, because the resource manager is shared by
  // the process and earlier variables may already be in it. The 1 MiB added has room for 131
  // separate values of 8000 bytes.
  small.variables.totalBytes = ServerResourceMgr::Shared().VariableBytes() + (1u << 20);
  small.variables.count = 200;
  small.variables.valueBytes = 8000;
  Restart(small);
  auto c = Connect();
  const std::string h2 = c->Host();
  struct Step {
    std::string request;
    const char* status;
  } steps[] = {
      {c->Request("PUT", "var:long(1-3)@" + h2, 1, {}, std::string(8001, 'x')), "406 Not Acceptable (Created Object Too Big)"},
      {c->Request("PUT", "var:fits(1-1000)@" + h2, 2, {}, std::string(8000, 'x')), "201 Created"},
      {c->Request("POST", "var:fits(7)@" + h2, 3, {}, std::string(8001, 'x')), "406 Not Acceptable (Created Object Too Big)"},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(c->Send(s.request));
    EXPECT_EQ(StatusOf(*c), s.status) << s.request.substr(0, 40);
  }
  std::string created;
  // 300 attempts against a count limit of 200, so a refusal must come within the loop. If none
  // does, created stays empty and the check below fails.
  for (int i = 0; i < 300 && created.empty(); ++i) {
    ASSERT_TRUE(c->Send(c->Request("PUT", "var:many" + std::to_string(i) + "(1-1)@" + h2, 5000 + i)));
    std::string status = StatusOf(*c);
    if (status != "201 Created") created = status;
  }
  EXPECT_EQ(created, "406 Not Acceptable (Created Object Too Big)") << "no more variables than the count allows";
  // One element at a time fills the rest, then the server says no.
  std::string refused;
  for (std::uint32_t i = 1; i <= 1000 && refused.empty(); ++i) {
    // Each POST gives one element a value of its own in place of the shared one. All 1000 would
    // need 8,000,000 bytes, well past the budget, so the refusal comes before the elements run
    // out.
    ASSERT_TRUE(c->Send(c->Request("POST", "var:fits(" + std::to_string(i) + ")@" + h2, 10 + i, {}, std::string(8000, 'p'))));
    std::string status = StatusOf(*c);
    if (status != "200 OK") refused = status;
  }
  EXPECT_EQ(refused, "406 Not Acceptable (Created Object Too Big)");
  // The limit is checked before a value is stored: even after the refusal the count has not gone
  // over the total.
  EXPECT_LE(ServerResourceMgr::Shared().VariableBytes(), small.variables.totalBytes);
}

// Idle connections hold no slot for good: one that sends nothing gives way
// to a new one and is dropped when its time passes.
TEST_F(HubServerTest, IdleConnectionsLeaveRoomForNewClients) {
  ServerOptions options;
  options.port = 0;
  options.limits.firstRequestTimeout = std::chrono::milliseconds(1500);
  Restart(options);
  std::vector<int> idle;
  for (int i = 0; i < 1200; ++i) {
    // 0x7F000001 is 127.0.0.1. Plain sockets are enough here, since these connections send
    // nothing.
    int fd = net::TcpConnectStart(0x7F000001, port_);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(net::TcpConnectWait(fd, 5000), net::ConnectResult::Connected);
    idle.push_back(fd);
  }
  // Taken before Connect, so the 2 s bound below covers connecting and registering together,
  // whereas the read's own time-out covers only the wait for the answer.
  auto start = std::chrono::steady_clock::now();
  auto c = Connect();
  ASSERT_TRUE(c->Send(c->Register("after-the-flood", 1)));
  MessageParser m;
  ASSERT_TRUE(c->Read(&m, 2000)) << "registered within 2 s";
  EXPECT_EQ(m.status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  auto talker = Connect();
  ASSERT_TRUE(talker->Send(talker->Request("GET", "var:nothing(1)@" + talker->Host(), 1)));
  EXPECT_EQ(StatusOf(*talker), "404 Not Found");
  auto silent = Connect();
  EXPECT_TRUE(silent->ClosedWithin(5000)) << "no request in time";
  // The talker connected before the silent client and is therefore older than it. Surviving the
  // silent one's drop shows that the limit ends with the first request and is not a general age
  // limit.
  EXPECT_TRUE(ServedMeanwhile(*talker, 1)) << "one that asked stays";
  for (int fd : idle) net::Close(fd);
}

// Clients that send and never read are not read from once their answers
// back up, and are dropped when the send time-out passes; the others are
// served meanwhile.
TEST_F(HubServerTest, ClientsThatNeverReadAreDropped) {
  ServerOptions options;
  options.port = 0;
  options.limits.sendTimeout = std::chrono::milliseconds(2000);
  options.limits.sendBufferBytes = 4096;   // full after a few answers
  Restart(options);
  auto good = Registered("reader");
  constexpr int kFlooders = 20;
  std::vector<int> flooders;
  for (int i = 0; i < kFlooders; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    // Set before connect, because the receive window offered to the server is settled from then
    // on. A small buffer makes unread answers back up in the server sooner.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Made non-blocking only after connect, which may therefore simply wait. From here a full
    // socket returns EAGAIN instead of holding up the one thread that feeds all 20.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    flooders.push_back(fd);
  }
  const std::string request = good->Request("GET", "var:nothing(1)@" + good->Host(), 7);
  std::string burst;
  for (int i = 0; i < 64; ++i) burst += request;
  std::atomic<int> dropped{0};
  std::atomic<bool> stop{false};
  const auto start = std::chrono::steady_clock::now();
  // Not atomic: the flood thread alone writes it, and the main thread reads it only after the
  // join.
  std::chrono::steady_clock::duration lastDrop{};
  std::thread flood([&] {
    std::vector<bool> gone(kFlooders, false);
    while (!stop && dropped < kFlooders) {
      for (int i = 0; i < kFlooders; ++i) {
        if (gone[i]) continue;
        pollfd p{flooders[i], POLLOUT | POLLRDHUP, 0};
        // A zero time-out makes this a glance at the socket, so one that is stuck does not delay
        // the others.
        poll(&p, 1, 0);
        bool closed = p.revents & (POLLRDHUP | POLLHUP | POLLERR);
        // MSG_NOSIGNAL matters because a send to a connection the server has closed would
        // otherwise raise SIGPIPE and end the test process. EAGAIN only means the socket is full;
        // other errors count as a drop.
        if (!closed && (p.revents & POLLOUT) && send(flooders[i], burst.data(), burst.size(), MSG_NOSIGNAL) < 0 &&
            errno != EAGAIN)
          closed = true;
        if (closed) {
          // Each socket is counted once and skipped afterwards, so dropped can reach exactly
          // kFlooders and end the loop.
          gone[i] = true;
          lastDrop = std::chrono::steady_clock::now() - start;
          ++dropped;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // Runs while the flood is under way, so 50 answered round trips show that stuck clients do not
  // hold up a reading one.
  EXPECT_TRUE(ServedMeanwhile(*good, 50));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dropped < kFlooders && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Needed when some flooder was not dropped by the deadline: the thread would otherwise keep
  // looping and the join would hang.
  stop = true;
  flood.join();
  EXPECT_EQ(dropped, kFlooders);
  // The bound is 2 s plus 3 s of slack, measured from just before the flood began to the last drop
  // noticed.
  EXPECT_LT(lastDrop, options.limits.sendTimeout + std::chrono::seconds(3)) << "about the send time-out";
  EXPECT_TRUE(ServedMeanwhile(*good, 5));
  for (int fd : flooders) close(fd);
}

}  // namespace
}  // namespace hub
