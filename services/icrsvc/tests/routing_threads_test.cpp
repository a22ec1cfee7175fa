// The service's two threads in this process against three simulated boards
// and a client of the mailslot protocol.
#include "board_settings.h"
#include "event_thread.h"
#include "mailslot_thread.h"
#include "message_names.h"
#include "routing_commands.h"
#include "routing_context.h"
#include "routing_test_support.h"

#include "platform/mailslot.h"
#include "platform/process.h"
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using routing::RoutingReply;

TEST(BoardSettingsParse, ValuesAndBadValues) {
  // Six digits make five values: the fourth and fifth are read as one number, 45.
  EXPECT_EQ(ParseClockMode("123456"), (std::array<std::int8_t, 5>{1, 2, 3, 45, 6}));
  EXPECT_EQ(ParseClockMode("000000"), (std::array<std::int8_t, 5>{0, 0, 0, 0, 0}));
  // Characters beyond those needed are passed over: the fifth digit here, the X in "DDX" and the u
  // in "Mu".
  EXPECT_EQ(ParseBusRate("22221"), (std::array<std::int8_t, 4>{2, 2, 2, 2}));
  EXPECT_EQ(ParseTermination("DDX"), (std::array<char, 2>{'D', 'D'}));
  EXPECT_EQ(ParseEncoding("Mu"), 'M');
  EXPECT_EQ(ParseRingMode("2"), 2);
  // Values that are too short, empty, not numeric or too large give no result at all, rather than
  // a partly filled one.
  EXPECT_FALSE(ParseBusRate("22"));
  EXPECT_FALSE(ParseBusRate("2x22"));
  EXPECT_FALSE(ParseClockMode("12345"));
  EXPECT_FALSE(ParseTermination("D"));
  EXPECT_FALSE(ParseEncoding(""));
  EXPECT_FALSE(ParseRingMode("one"));
  EXPECT_FALSE(ParseRingMode("300"));
}

TEST(RoutingNames, MessagesAndOpcodes) {
  EXPECT_EQ(BoardMessageCount(), 136u);
  EXPECT_STREQ(BoardMessageName(10, 2), "MC3 Ring Failure");
  EXPECT_STREQ(BoardMessageDescription(2, 2), "ackowledges a xds_msg_on");
  EXPECT_STREQ(BoardMessageDescription(11, 5), "");
  EXPECT_STREQ(BoardMessageName(5, 5), "UNKNOWN MESSAGE");
  EXPECT_STREQ(BoardMessageName(16, 15), "MT90840 Transmit Data");
  // 13 is the last opcode of the table, so 14 is the first to get the fallback name.
  EXPECT_EQ(OpcodeName(13), "SetCTClockMode");
  EXPECT_EQ(OpcodeName(14), "Unknown14");
  EXPECT_EQ(OpcodeName(-123456), "Unknown-1");
  // The arguments are the current mode and the failed ring: in mode 1 a failure of ring 0 leads to
  // mode 3. Mode 7 has no mode to go to and gives 0.
  EXPECT_EQ(RingModeAfterFailure(1, 0), 3);
  EXPECT_EQ(RingModeAfterFailure(2, 1), 6);
  EXPECT_EQ(RingModeAfterFailure(7, 0), 0);
}

class RoutingThreadsTest : public RoutingTest {
 protected:
  static void SetUpTestSuite() {
    RoutingTest::SetUpTestSuite();
    // Each board has its own part: board 0 has a short version and the SC bus numbers, board 1 a
    // version longer than a reply can hold, and board 2 an xds_ct_listen that returns 7.
    Chassis({0, 1, 2}, "[Board0]\nVersion=1.2\nScBusBase=512\nScBusCount=64\n"
                       "[Board1]\nVersion=1.23456\n[Board2]\nxds_ct_listen=7\n");
    // The keys begin with the board number. Those of board 0 are usable; "22" for board 1 is too
    // short for a bus rate and has to be turned down.
    IcrSetting("0_SM", "1");
    IcrSetting("0_SC", "123456");
    IcrSetting("1_SB", "22");
    // The log client and the loaded library serve the whole suite, while each test gets a new
    // RoutingContext and new threads.
    log_ = new CLogFile;
    log_->SetName("[ICRSVC]   ");
    log_->SetDetailed();
    ASSERT_TRUE(xds_.Load());
  }
  static void TearDownTestSuite() {
    // Goes before the folder that holds its log is removed.
    delete log_;
    RoutingTest::TearDownTestSuite();
  }

  void SetUp() override {
    // Marks the logs before the threads start, so the wait for "found 3 board(s)" cannot be met by
    // the start of an earlier test.
    RoutingTest::SetUp();
    ctx_ = std::make_unique<RoutingContext>(xds_, *log_);
    events_ = std::thread([this] { EventThread(*ctx_); });
    mailslot_ = std::thread([this] { MailslotThread(*ctx_, routing::kRegistrar); });
    ASSERT_TRUE(LogHas("found 3 board(s)\n"));
    // The start's state changes go to whoever is registered when they are
    // sent: wait them out so that a test's first reply is its own.
    for (int b = 0; b < 3; ++b) ASSERT_NO_FATAL_FAILURE(WaitIdle(b));
  }
  void TearDown() override {
    // Both threads use the context by reference, so they are told to end and joined before it is
    // destroyed.
    ctx_->RequestStop();
    mailslot_.join();
    events_.join();
    ctx_.reset();
  }

  // The state changes of the start, then the client's messages.
  static void ExpectReply(RoutingClient& c, std::uint8_t board, bool success, std::int32_t number) {
    auto r = c.NextReply();
    // A missing reply ends this helper only; a test that cannot go on without it wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->board, board);
    EXPECT_EQ(r->success, success);
    EXPECT_EQ(r->kind, routing::Number);
    EXPECT_EQ(r->number, number);
  }
  // Registers 'c' and waits for the answer to a question: board messages
  // come by the other thread, and only a client already registered hears them.
  static void Registered(RoutingClient& c) {
    // Both messages pass through one mailslot in order, so the answer to the count shows that the
    // registration before it has been handled. The 3 is the number of boards in the chassis.
    c.Register();
    c.Command(Cmd(routing::GetCount, 0));
    ExpectReply(c, 0, true, 3);
  }
  void WaitIdle(int board) {
    // 6000 tries 10 ms apart, about a minute. The lock is let go before each sleep, so the event
    // thread can change the state in between.
    for (int i = 0; i < 6000; ++i) {
      {
        std::lock_guard lock(ctx_->lock);
        if (ctx_->boards[board].state == routing::Idle) return;
      }
      Sleep(10);
    }
    FAIL() << "board " << board << " never idle";
  }

  static inline XdsApi xds_;
  static inline CLogFile* log_ = nullptr;
  std::unique_ptr<RoutingContext> ctx_;
  std::thread events_, mailslot_;
};

TEST_F(RoutingThreadsTest, StartAppliesTheSettingsOfEachBoard) {
  // The setting 123456 of 0_SC, split as the parser test shows.
  EXPECT_TRUE(CallMade("xds_set_ct_clock_mode(0, 1, 2, 3, 45, 6)=0"));
  EXPECT_TRUE(CallMade("xds_mc3_ring_mode(0, 1)=0"));
  // No bus rate is set for board 0 and no encoding for board 2, so these two calls show the values
  // used without a setting.
  EXPECT_TRUE(CallMade("xds_set_ctbus_rate(0, 2, 2, 2, 2)=0"));
  EXPECT_TRUE(CallMade("xds_set_encoding(2, 'M')=0"));
  EXPECT_TRUE(LogHas("xds_set_ct_clock_mode(0, 1, 2, 3, 45, 6)=0\n"));
  EXPECT_TRUE(LogHas("@E WYX.INI [ICR] 1_SB=22 is not a usable value, not applied\n"));
  // Searched only from this test's mark, since each test starts the boards anew. The text stops
  // after the board number, so a call with any rates would be found.
  EXPECT_EQ(Calls().find("xds_set_ctbus_rate(1,", callMark_), std::string::npos);
  EXPECT_TRUE(CallMade("xds_set_h100_termination(1, 'D', 'D')=0")) << "the board's other settings still apply";
}

TEST_F(RoutingThreadsTest, RingFailuresAndRecoveriesChangeTheRingMode) {
  RoutingClient client;
  ASSERT_NO_FATAL_FAILURE(Registered(client));
  // The rows build on each other and must keep their order. Board 0 starts in mode 1 from 0_SM;
  // losing ring 0 gives mode 3, losing ring 1 as well sends SR3, the return of ring 0 gives mode 6
  // and the return of ring 1 brings back mode 1. Each event holds the board, the ring, and 1 for a
  // failure or 0 for a recovery.
  struct Step {
    int sub, ring;
    const char* call;
    std::array<std::uint8_t, 3> event;
  } steps[] = {
      {XDS_MS_MC3_RING_FAILURE, 0, "xds_mc3_ring_mode(0, 3)=0", {0, 0, 1}},
      {XDS_MS_MC3_RING_FAILURE, 1, "xds_msg_send(0, \"SR3\")=0", {0, 1, 1}},
      {XDS_MS_MC3_RING_RECOVERY, 0, "xds_mc3_ring_mode(0, 6)=0", {0, 0, 0}},
      {XDS_MS_MC3_RING_RECOVERY, 1, "xds_mc3_ring_mode(0, 1)=0", {0, 1, 0}},
  };
  for (const Step& s : steps) {
    Inject(0, XDS_MT_H100, s.sub, s.ring);
    // Read before the next message is injected, so a wrong event is reported with its own step.
    std::vector<std::uint8_t> m = client.Next();
    EXPECT_EQ(m, std::vector<std::uint8_t>(s.event.begin(), s.event.end())) << s.call;
    EXPECT_TRUE(CallMade(s.call));
  }
  Inject(0, XDS_MT_H100, XDS_MS_MC3_RING_RECOVERY, 1);   // not failed: nothing
  Inject(0, XDS_MT_H100, XDS_MS_MC3_RING_FAILURE, 2);
  Inject(31, XDS_MT_H100, XDS_MS_MC3_RING_FAILURE, 0);
  EXPECT_TRUE(LogHas("ring_id=2 exceeds 1\n"));
  // This is the last of the three injections, so its line shows that the service has got through
  // them, and the check for silence below does not come too early.
  EXPECT_TRUE(LogHas("@X invalid board number 31\n"));
  EXPECT_TRUE(client.Next(200).empty());
  EXPECT_TRUE(LogHas("@Y 'MC3 Ring Failure - a failure of an MC3 bus ring has been detected' message received\n"));
}

TEST_F(RoutingThreadsTest, CommandsAndTheirReplies) {
  RoutingClient client;
  client.Register();
  client.Command(Cmd(routing::GetCount, 0));
  // The whole reply byte by byte: board 0, success 1 and the count 3 with its low byte first; the
  // remaining bytes must be zero.
  EXPECT_EQ(client.Next(), (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0}));

  client.Command(Cmd(routing::GetVersion, 0));
  auto r = client.NextReply();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, routing::Text);
  // Four characters are compared, so the zero after "1.2" is checked too.
  EXPECT_EQ(std::string(r->text.data(), 4), std::string("1.2\0", 4));
  client.Command(Cmd(routing::GetVersion, 1));
  r = client.NextReply();
  ASSERT_TRUE(r);
  // The board's version is 1.23456; the reply has room for its first five characters and carries
  // no terminator.
  EXPECT_EQ(std::string(r->text.data(), 5), "1.234");

  client.Command(Cmd(routing::GetScBusBase, 0));
  ExpectReply(client, 0, true, 512);
  client.Command(Cmd(routing::GetScBusCount, 0));
  ExpectReply(client, 0, true, 64);
  client.Command(Cmd(routing::GetScBusCount, 5));
  // Board 5 lies within 0 to 30 and passes the range check, so this failure is the library's own
  // and not kBoardOutOfRange.
  ExpectReply(client, 5, false, XDS_ERR_NO_BOARD);

  auto route = Cmd(routing::Route, 1);
  // Offsets count from the start of the message, where the parameters begin at byte 5. The
  // negative value shows that the sign survives the 16 bits.
  route.SetInt16(5, 10);
  route.SetInt16(7, -20);
  route.SetInt16(9, 30);
  route.SetInt16(11, 40);
  client.Command(route);
  ExpectReply(client, 1, true, 0);
  EXPECT_TRUE(CallMade("xds_mc3_connect(1, 10, -20, 30, 40)=0"));

  auto listen = Cmd(routing::ListenTo, 2);
  listen.SetInt16(5, 3);
  listen.SetInt16(7, 4);
  client.Command(listen);
  // The 7 comes from board 2's line in the chassis settings; a library result other than 0 has to
  // come back unchanged as the failure's number.
  ExpectReply(client, 2, false, 7);

  auto clock = Cmd(routing::SetCTClockMode, 0);
  // Each byte holds its own offset, so parameters passed in the wrong order would show in the call
  // log.
  for (std::size_t at = 5; at <= 9; ++at) clock.SetByte(at, std::uint8_t(at));
  client.Command(clock);
  ExpectReply(client, 0, true, 0);
  EXPECT_TRUE(CallMade("xds_set_ct_clock_mode(0, 5, 6, 7, 8, 9)=0"));
}

TEST_F(RoutingThreadsTest, ResetOfAllBoardsAndBoardsOutOfRange) {
  RoutingClient client;
  client.Register();
  client.Command(Cmd(routing::Reset, routing::kAllBoards));
  // Read until the three resets, the three returns to idle and the reply
  // are in: the boards' state changes may come in any order with the reply.
  const std::vector<std::uint8_t> reply{255, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  int resets = 0, idles = 0;
  bool replied = false;
  // Seven messages are awaited: three resets, three returns to idle and one reply. The limit of 20
  // leaves room for others and still ends the loop.
  for (int i = 0; i < 20 && !(resets == 3 && idles == 3 && replied); ++i) {
    const std::vector<std::uint8_t> m = client.Next();
    if (m.empty()) break;
    replied |= m == reply;
    if (m.size() == routing::kStateChangeSize) {
      auto c = routing::RoutingStateChange::From(m.data());
      resets += c.newState == routing::Resetting;
      // The old state is checked as well, so only a return from a reset is counted.
      idles += c.newState == routing::Idle && c.oldState == routing::Resetting;
    }
  }
  EXPECT_EQ(resets, 3);
  EXPECT_EQ(idles, 3) << "each board's acknowledgement makes it idle again";
  EXPECT_TRUE(replied);

  client.Command(Cmd(routing::GetState, 40));
  ExpectReply(client, 40, false, kBoardOutOfRange);
  // 31 is the first number past the last board. Reset accepts kAllBoards, but no other number
  // outside the range.
  client.Command(Cmd(routing::Reset, 31));
  ExpectReply(client, 31, false, kBoardOutOfRange);
  EXPECT_TRUE(LogHas("@E GetState: board 40 is outside 0 to 30\n"));
  // A good command after the refused ones shows that the thread goes on and that the reset left
  // board 2 idle.
  client.Command(Cmd(routing::GetState, 2));
  ExpectReply(client, 2, true, routing::Idle);
}

TEST_F(RoutingThreadsTest, BadMessagesAreLoggedAndSkipped) {
  RoutingClient client;
  // The context is new and no client has registered yet, so the reply to this count has nowhere to
  // go.
  client.Command(Cmd(routing::GetCount, 0));
  EXPECT_TRUE(LogHas("@X NO RECEIVER\n"));
  // Neither 12 nor 30 bytes is the size of a message the service knows, so both are refused
  // whatever they hold.
  client.Raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xAB});
  client.Raw(std::vector<std::uint8_t>(30, 0x7F));
  client.Command(Cmd(14, 0));
  // The right size for a registration, but with no zero byte in it, so the name has no end.
  client.Raw(std::vector<std::uint8_t>(routing::kRegistrationSize, 'x'));
  client.Register();
  client.Command(Cmd(routing::GetCount, 0));
  // This has to be the first message in the slot: neither the count sent before the registration
  // nor the unknown opcode may have left one.
  ExpectReply(client, 0, true, 3);
  EXPECT_TRUE(LogHas("@E invalid message size 12, ignored (DATA=0102030405060708090a0bab)\n"));
  // The log shows only the first 20 of the 30 bytes, two hex digits for each.
  std::string twentyBytes;
  for (int i = 0; i < 20; ++i) twentyBytes += "7f";
  EXPECT_TRUE(LogHas("@E invalid message size 30, ignored (DATA=" + twentyBytes + ")\n"));
  EXPECT_TRUE(LogHas("@E unknown opcode 14, command ignored\n"));
  EXPECT_TRUE(LogHas("Unknown14, Board:0, Data:0000000000000000\n"));
  EXPECT_TRUE(LogHas("@E registration without an ended name"));
  EXPECT_TRUE(client.Next(200).empty()) << "no reply to the unknown opcode";
}

TEST_F(RoutingThreadsTest, TheLatestRegistrationReceives) {
  RoutingClient first, second;
  first.Register();
  second.Register();
  // Sent by the first client but answered to the second: a reply goes to the registered mailslot,
  // whoever sent the command.
  first.Command(Cmd(routing::GetCount, 0));
  ExpectReply(second, 0, true, 3);
  EXPECT_TRUE(first.Next(200).empty());
  // This name cannot be opened, so the registration fails and the second client stays the
  // receiver.
  first.Register("\\\\.\\mailslot\\NoSuchSlot");
  second.Command(Cmd(routing::GetCount, 0));
  ExpectReply(second, 0, true, 3);
  EXPECT_TRUE(LogHas("@E Unable to open mailslot \\\\.\\mailslot\\NoSuchSlot\n"));
}

// A mailslot of another user is never written to, even when named.
TEST_F(RoutingThreadsTest, AnotherUsersMailslotIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user's socket needs root";
  RoutingClient client;
  client.Register();
  // The socket is bound straight into the folder where the service looks for a mailslot of this
  // name.
  std::string path = root_ + "/run/mailslot/Foreign";
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // One byte is held back and addr starts zeroed, so the path stays terminated.
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Gives the socket file to a user other than root, whom the test and the service run as here.
  ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
  client.Register("\\\\.\\mailslot\\Foreign");
  EXPECT_TRUE(LogHas("@E mailslot \\\\.\\mailslot\\Foreign belongs to another user, registration refused\n"));
  client.Command(Cmd(routing::GetCount, 0));
  ExpectReply(client, 0, true, 3);
  char buf[16];
  // MSG_DONTWAIT makes an empty socket fail at once. The count has been answered by now, so a
  // message sent to this socket by mistake would already be waiting.
  EXPECT_LT(recv(fd, buf, sizeof buf, MSG_DONTWAIT), 0);
  close(fd);
}

// A registration names only a mailslot: a FIFO (whose opening would wait for
// a reader), a device or a plain file is refused at once and the receiver
// stays as it was.
TEST_F(RoutingThreadsTest, ANameThatIsNoMailslotIsRefusedAtOnce) {
  char dirTemplate[] = "/tmp/qfXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  std::string dir = dirTemplate;
  ASSERT_EQ(mkfifo((dir + "/f").c_str(), 0600), 0);
  std::ofstream(dir + "/r") << "a user's file";
  // This FIFO lies in the mailslot folder itself, so its name has the proper form and only the
  // kind of file is wrong.
  ASSERT_EQ(mkfifo((root_ + "/run/mailslot/Fifo").c_str(), 0600), 0);
  RoutingClient client;
  client.Register();
  for (const std::string& name : {dir + "/f", std::string("/dev/null"), dir + "/r", std::string("\\\\.\\mailslot\\Fifo")}) {
    SCOPED_TRACE(name);
    client.Register(name);
    client.Command(Cmd(routing::GetCount, 0));
    auto r = client.NextReply();
    EXPECT_TRUE(r && r->success && r->number == 3) << "the earlier receiver is answered";
    EXPECT_TRUE(LogHas("@E Unable to open mailslot " + name + "\n"));
    // Lets a service that waits in opening the FIFO go on.
    int reader = open((dir + "/f").c_str(), O_RDONLY | O_NONBLOCK);
    // With no reply in time the service may have been held in the open; the late reply is taken
    // here so that it does not count for the next name.
    if (!r && reader >= 0) client.NextReply();
    close(reader);
  }
  // Shows that the refused registration and the replies after it wrote nothing into the plain
  // file.
  std::string content;
  std::getline(std::ifstream(dir + "/r"), content);
  EXPECT_EQ(content, "a user's file");
  std::filesystem::remove_all(dir);
  // The run folder is shared by the whole suite, so the FIFO must not stay for later tests.
  std::filesystem::remove(root_ + "/run/mailslot/Fifo");
}

// An empty datagram is dropped whole; what follows it is read as usual.
TEST_F(RoutingThreadsTest, AnEmptyDatagramIsRefused) {
  RoutingClient client;
  client.Raw({});
  client.Register();
  client.Command(Cmd(routing::GetCount, 0));
  ExpectReply(client, 0, true, 3);
  EXPECT_TRUE(LogHas("@E invalid message size 0, ignored (DATA=)\n"));
}

// A burst of bad messages writes a few lines, not one each.
TEST_F(RoutingThreadsTest, RefusedMessagesAreLoggedAtALimitedRate) {
  constexpr int kBad = 300;
  RoutingClient client;
  // Five bytes match no message size, so each of these is refused and asks for a log line.
  for (int i = 0; i < kBad; ++i) client.Raw({5, 5, 5, 5, 5});
  client.Register();
  client.Command(Cmd(routing::GetCount, 0));
  ExpectReply(client, 0, true, 3);
  // The count was sent after the bad messages, so once its line is in the log, theirs are there
  // too and the copy taken next is complete.
  ASSERT_TRUE(LogHas("GetCount, Board:0, Data:0000000000000000\n"));
  std::string log = Log().substr(logMark_);
  std::size_t lines = 0;
  for (std::size_t at = log.find("@E invalid message size 5,"); at != std::string::npos;
       at = log.find("@E invalid message size 5,", at + 1))
    ++lines;
  // The first ten lines of a window pass, so at least one must be there. Reaching 150 would take
  // fifteen windows of a second each, far longer than the burst should last.
  EXPECT_GE(lines, 1u);
  EXPECT_LT(lines, std::size_t(kBad) / 2);
}

}  // namespace
