/*
 * Holds the state of a simulated chassis: the boards an ini file declares, the messages waiting to
 * be fetched and a log of calls. The first use builds one shared Chassis, which loads the settings
 * and opens a mailslot for control text. Queue adds messages from within the program; Next first
 * moves the mailslot's messages into the same queue, then hands out the oldest. One mutex guards
 * this state, and the functions outside the class take it themselves, so none may be called with
 * it held.
 */
#include "xds_chassis.h"

#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/mailslot.h"
#include "platform/path.h"
#include "platform/sync.h"
#include "platform/text.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>

namespace xdssim {
namespace {

constexpr char kIni[] = "xdssim.ini";
constexpr char kControlSlot[] = "\\\\.\\mailslot\\XdsSimControl";
constexpr DWORD kMaxControlText = 512;

// Orders keys without regard to case, so two spellings of a key are one setting.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const { return plat::ICompare(a, b) < 0; }
};

struct Board {
  std::map<std::string, std::string, NoCase> values;
  std::string Get(const std::string& key, const std::string& def) const {
    auto it = values.find(key);
    return it == values.end() ? def : it->second;
  }
  // The default serves only a missing key; text that is not a number gives 0.
  int GetInt(const std::string& key, int def) const { return std::atoi(Get(key, std::to_string(def)).c_str()); }
};

struct Chassis {
  std::mutex m;
  std::map<int, Board> present;
  std::deque<XDS_MSG> queue;
  std::string callLog;
  HANDLE control = INVALID_HANDLE_VALUE;

  Chassis() {
    std::stringstream list(plat::IniGet(kIni, "Boards", "Present"));
    for (std::string n; std::getline(list, n, ',');)
      if (!n.empty()) {
        // Going through a number evens out the spelling: "02" reads section "Board2".
        int board = std::atoi(n.c_str());
        for (auto& [key, value] : plat::IniSection(kIni, "Board" + std::to_string(board)))
          present[board].values[key] = value;
        // Indexing creates the record, so a listed board is present even without a section of its
        // own.
        present[board];
      }
    callLog = plat::IniGet(kIni, "Sim", "CallLog", plat::RuntimePath("xdssim.calls"));
    // The timeout of 0 makes a read of an empty slot fail at once, which is what ends the loop in
    // TakeControl.
    control = CreateMailslot(kControlSlot, kMaxControlText, 0, nullptr);
  }

  // Messages the test sent since the last look.
  void TakeControl() {
    char text[kMaxControlText + 1];
    DWORD got = 0;
    while (control != INVALID_HANDLE_VALUE && ReadFile(control, text, kMaxControlText, &got, nullptr)) {
      text[got] = '\0';
      // Zeroed first, so fields a short text leaves out are 0 and the string is empty.
      XDS_MSG msg{};
      int board = 0, type = 0, sub = 0, arg = 0;
      // "0 3 1 5 2 7 hello" is board 0, type 3, sub 1, argument 5, port 2, timeslot 7 and the text
      // "hello".
      std::sscanf(text, "%d %d %d %d %d %d %79[^\n]", &board, &type, &sub, &arg, &msg.port_number, &msg.timeslot,
                  msg.msg_str);
      msg.board_number = static_cast<std::uint8_t>(board);
      msg.msg_type = static_cast<std::int8_t>(type);
      msg.msg_sub = static_cast<std::int8_t>(sub);
      msg.argument = static_cast<std::uint8_t>(arg);
      queue.push_back(msg);
    }
  }
};

Chassis& TheChassis() {
  // Never deleted, so that calls made while the process exits still find it.
  static auto* c = new Chassis;
  return *c;
}

// The board's settings; an empty record for an absent board.
const Board& BoardOf(std::uint8_t number) {
  static const Board none;
  Chassis& c = TheChassis();
  std::lock_guard lock(c.m);
  auto it = c.present.find(number);
  // The reference outlives the lock. That holds because 'present' does not change once the
  // constructor is done; code that alters boards later would break it.
  return it == c.present.end() ? none : it->second;
}

}  // namespace

bool Present(std::uint8_t board) {
  Chassis& c = TheChassis();
  std::lock_guard lock(c.m);
  return c.present.count(board) != 0;
}

// The call's name is itself the key in the board's section; without one the result is 0.
int ForcedResult(std::uint8_t board, const char* call) { return BoardOf(board).GetInt(call, 0); }
std::string Version(std::uint8_t board) { return BoardOf(board).Get("Version", "1.0"); }
std::int32_t ScBusBase(std::uint8_t board) { return BoardOf(board).GetInt("ScBusBase", 0); }
std::int32_t ScBusCount(std::uint8_t board) { return BoardOf(board).GetInt("ScBusCount", 0); }

void Queue(const XDS_MSG& msg) {
  Chassis& c = TheChassis();
  std::lock_guard lock(c.m);
  c.queue.push_back(msg);
}

bool Next(XDS_MSG* msg) {
  Chassis& c = TheChassis();
  std::lock_guard lock(c.m);
  // Taken in before the test for empty, so a message just sent by the test is found in this same
  // call, behind those already queued.
  c.TakeControl();
  if (c.queue.empty()) return false;
  *msg = c.queue.front();
  c.queue.pop_front();
  return true;
}

// Passes 'result' through, even when the log cannot be opened, so a caller can log and return in
// one statement. The file is closed after each line, so a reader sees every finished call.
int Record(const char* call, const std::string& arguments, int result) {
  Chassis& c = TheChassis();
  std::lock_guard lock(c.m);
  if (std::FILE* f = std::fopen(c.callLog.c_str(), "a")) {
    std::fprintf(f, "%s(%s)=%d\n", call, arguments.c_str(), result);
    std::fclose(f);
  }
  return result;
}

}  // namespace xdssim
