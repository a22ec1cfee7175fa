/*
 * Gives the tests their own folders, reads back what the service logged and called, and plays the
 * client of the mailslot protocol. SetUpTestSuite points the environment at a new temporary folder
 * and Chassis describes the simulated boards there. SetUp notes how long both logs are, so LogHas
 * and CallMade search only what the running test added; both poll, since the lines come from other
 * threads or processes. RoutingClient reads from a mailslot of its own and writes to the service's
 * registrar.
 */
#include "routing_test_support.h"

#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/mailslot.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr char kLogServerKey[] = "SOFTWARE\\Halvern\\Velim\\Logging";
constexpr int kPollMs = 20;

// A file that cannot be opened gives an empty string, so a log may be asked for before it exists.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Utf16File(const std::string& path) {
  std::string b = ReadAll(path);
  std::u16string u;
  // Skips the first two bytes, where a UTF-16 file has its byte order mark, then joins pairs with
  // the low byte first: 41 00 gives U+0041. An odd last byte, as in a file still being written, is
  // left out.
  for (std::size_t i = 2; i + 1 < b.size(); i += 2)
    u += static_cast<char16_t>(static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8);
  return plat::U16ToUtf8(u);
}

template <class Fn>
bool Eventually(Fn fn, int timeoutMs) {
  // fn is tried before the first sleep and once more at the end: a timeout of 100 ms gives six
  // tries, at 0, 20, 40, 60, 80 and 100.
  for (int waited = 0;; waited += kPollMs) {
    if (fn()) return true;
    if (waited >= timeoutMs) return false;
    Sleep(kPollMs);
  }
}

}  // namespace

std::string RoutingTest::root_;

void RoutingTest::SetUpTestSuite() {
  // mkdtemp fills in the last six characters in place, so this must be a writable array.
  char tmpl[] = "/tmp/qel-icrsvc-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root_ = tmpl;
  std::filesystem::create_directories(root_ + "/win");
  // Both folders are set before the settings below are written, so that these land in the test's
  // own folder.
  setenv("QEL_WINDIR", (root_ + "/win").c_str(), 1);
  setenv("QEL_RUNDIR", (root_ + "/run").c_str(), 1);
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogDir", root_ + "/logs"));
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogFileAppend", "Yes"));
  ASSERT_TRUE(plat::RegSetString(HKEY_LOCAL_MACHINE, kLogServerKey, "Server", std::getenv("QEL_LOGSVC")));
}

void RoutingTest::TearDownTestSuite() { std::filesystem::remove_all(root_); }

void RoutingTest::SetUp() {
  // A position in the converted text, the same text that LogHas searches, and not a byte offset in
  // the file.
  logMark_ = Log().size();
  callMark_ = Calls().size();
}

std::string RoutingTest::Log() const { return Utf16File(root_ + "/logs/WYX.log"); }

// Replaces the whole file. Boards {0, 1, 2} give "Present=0,1,2"; extra comes after the [Sim]
// lines, so it can add to that section or open others.
void RoutingTest::Chassis(const std::vector<int>& boards, const std::string& extra) {
  std::string list;
  for (int b : boards) list += (list.empty() ? "" : ",") + std::to_string(b);
  std::ofstream(root_ + "/win/xdssim.ini") << "[Boards]\nPresent=" << list << "\n[Sim]\nCallLog=" << root_
                                           << "/calls.txt\n"
                                           << extra;
}

void RoutingTest::IcrSetting(const std::string& key, const std::string& value) {
  ASSERT_TRUE(plat::IniSet("WYX.INI", "ICR", key, value));
}

// The log client ends each line without its line feed; the server adds CR LF.
bool RoutingTest::LogHas(const std::string& line, int timeoutMs) const {
  std::string text;
  for (char c : line) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return Eventually([&] { return Log().find(text, logMark_) != std::string::npos; }, timeoutMs);
}

bool RoutingTest::CallMade(const std::string& call, int timeoutMs) const {
  // The added line feed ties the match to the end of the line, so a call expected to give 1 is not
  // found in one that gave 12.
  return Eventually([&] { return Calls().find(call + "\n", callMark_) != std::string::npos; }, timeoutMs);
}

std::string RoutingTest::Calls() const { return ReadAll(root_ + "/calls.txt"); }

void RoutingTest::Inject(int board, int type, int sub, int argument) {
  HANDLE h = CreateFile("\\\\.\\mailslot\\XdsSimControl", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                        nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // One write is one message of four decimal numbers: board 0, type 10, sub-type 2 and argument 1
  // go out as "0 10 2 1".
  std::string text = plat::Format("%d %d %d %d", board, type, sub, argument);
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(h, text.data(), DWORD(text.size()), &put, nullptr));
  CloseHandle(h);
}

RoutingClient::RoutingClient() : slot_(INVALID_HANDLE_VALUE), registrar_(INVALID_HANDLE_VALUE) {
  // Creating a mailslot under a name in use fails, so the client takes the first free number; two
  // clients in one test thus get different names.
  for (int n = 1; n < 10000 && slot_ == INVALID_HANDLE_VALUE; ++n) {
    name_ = plat::Format(routing::kClientSlotFormat, n);
    slot_ = CreateMailslot(name_.c_str(), 0, 0, nullptr);
  }
  // The registrar can be opened only once the service has created it. 500 tries 20 ms apart wait
  // about ten seconds.
  for (int i = 0; i < 500 && registrar_ == INVALID_HANDLE_VALUE; ++i) {
    registrar_ = CreateFile(routing::kRegistrar, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (registrar_ == INVALID_HANDLE_VALUE) Sleep(kPollMs);
  }
  EXPECT_NE(registrar_, INVALID_HANDLE_VALUE) << "the service's registrar";
}

RoutingClient::~RoutingClient() {
  CloseHandle(slot_);
  CloseHandle(registrar_);
}

void RoutingClient::Register(const std::string& slotName) {
  routing::RoutingRegistration r{};
  // The struct starts zeroed and the last byte is held back, so even the longest name that fits
  // ends in a zero.
  slotName.copy(r.name, sizeof r.name - 1);
  Raw(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(r.name),
                                reinterpret_cast<const std::uint8_t*>(r.name) + sizeof r.name));
}

void RoutingClient::Command(routing::RoutingCommand cmd) {
  auto b = cmd.Bytes();
  Raw(std::vector<std::uint8_t>(b.begin(), b.end()));
}

void RoutingClient::Raw(const std::vector<std::uint8_t>& bytes) {
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(registrar_, bytes.data(), DWORD(bytes.size()), &put, nullptr));
}

std::vector<std::uint8_t> RoutingClient::Next(int timeoutMs) {
  // The timeout belongs to the mailslot and not to the read, so it is set anew each time.
  SetMailslotInfo(slot_, DWORD(timeoutMs));
  std::vector<std::uint8_t> buf(64);
  DWORD got = 0;
  if (!ReadFile(slot_, buf.data(), DWORD(buf.size()), &got, nullptr)) return {};
  buf.resize(got);
  return buf;
}

// Takes exactly one message: a state change or ring event that comes first is used up and gives
// nullopt, so tests let those pass beforehand.
std::optional<routing::RoutingReply> RoutingClient::NextReply(int timeoutMs) {
  std::vector<std::uint8_t> m = Next(timeoutMs);
  if (m.size() != routing::kReplySize) return std::nullopt;
  return routing::RoutingReply::From(m.data());
}

routing::RoutingCommand Cmd(std::int32_t opcode, std::uint8_t board) {
  routing::RoutingCommand c;
  c.opcode = opcode;
  c.board = board;
  return c;
}
