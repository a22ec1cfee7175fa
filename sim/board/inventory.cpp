// Reading the board inventory file.
#include "board/inventory.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

#include "platform/path.h"
#include "platform/text.h"

namespace simboard {
namespace {

// Enough for one engine on 4,800 analog lines (200 boards of 24) with room
// for the boards beside them.
constexpr int kMaxBoards = 256;

// Carriage returns are stripped along with blanks, so a file with CRLF line ends parses like one
// with bare newlines. Text of nothing but these gives an empty string.
std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

// The lambda takes an unsigned char because tolower is undefined for the negative values a plain
// char may hold.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The whole text must be the number: from_chars takes no leading blank or plus sign, and the test
// of p refuses a tail such as the x of "12x". A number too large for int comes back as an error in
// ec. *out is written only on success, so a refused value leaves the setting as it was.
bool ToInt(const std::string& v, int lo, int hi, int* out) {
  int n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || p != v.data() + v.size() || n < lo || n > hi) return false;
  *out = n;
  return true;
}

bool ToBool(const std::string& v, bool* out) {
  std::string l = Lower(v);
  if (l == "on" || l == "yes" || l == "1" || l == "true") return *out = true, true;
  if (l == "off" || l == "no" || l == "0" || l == "false") return *out = false, true;
  return false;
}

// One key of the [Simulator] section; an error text or empty.
std::string SimulatorKey(const std::string& key, const std::string& v, Settings* s) {
  if (key == "timescale") {
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so a non-zero *end means trailing text.
    // The range test is written as a negation so that "nan", which strtod accepts, is refused too:
    // comparisons with NaN are false.
    double d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end || !(d >= 0.01 && d <= 100000)) return "TimeScale must be a number from 0.01 to 100000";
    s->timeScale = d;
  } else if (key == "control") {
    // "off" in any letter case becomes the empty name that stands for no socket; other names keep
    // their case.
    s->control = Lower(v) == "off" ? std::string() : v;
  } else if (key == "capture") {
    if (!ToBool(v, &s->capture)) return "Capture must be on or off";
  } else if (key == "capturelimit") {
    // Parsed into a local int because ToInt writes an int while captureLimit is a long.
    int n;
    if (!ToInt(v, 0, 1 << 30, &n)) return "CaptureLimit must be a byte count";
    s->captureLimit = n;
  } else if (key == "faxoutbox") {
    s->faxOutbox = v;
  } else if (key == "hookms") {
    if (!ToInt(v, 0, 60000, &s->hookMs)) return "HookMs must be 0 to 60000";
  } else if (key == "ringms") {
    if (!ToInt(v, 100, 60000, &s->ringCycleMs)) return "RingMs must be 100 to 60000";
  } else if (key == "pagems") {
    if (!ToInt(v, 0, 600000, &s->pageMs)) return "PageMs must be 0 to 600000";
  } else if (key == "jitterms") {
    if (!ToInt(v, 0, 1000, &s->jitterMs)) return "JitterMs must be 0 to 1000";
  } else {
    return "unknown key '" + key + "' in [Simulator]";
  }
  return {};
}

// "all" (every channel, filled in once the count is known: 0 stands for
// it), "none" or comma-separated channel numbers.
bool CspList(const std::string& v, std::vector<int>* out) {
  out->clear();
  if (v == "none") return true;
  if (v == "all") return out->push_back(0), true;
  size_t at = 0;
  // The test is <= so that an empty item after a last comma is still looked at and refused: "3,"
  // has size 2, and the second round starts at 2 with empty text. "3,4" gives 3, then 4, then
  // stops at 4, past its size of 3. Blanks inside the list, as in "3, 4", are refused by ToInt.
  while (at <= v.size()) {
    size_t comma = std::min(v.find(',', at), v.size());
    int n = 0;
    if (!ToInt(v.substr(at, comma - at), 1, 30, &n)) return false;
    out->push_back(n);
    at = comma + 1;
  }
  return true;
}

// Checks each value by itself only. Keys may come in any order, so rules that join several of them
// wait for CheckBoard, once the whole file has been read.
std::string BoardKey(const std::string& key, const std::string& v, BoardSpec* b) {
  std::string l = Lower(v);
  if (key == "kind") {
    // Digital fills in t1 only when no span is set yet, so a Span= line ahead of Kind= keeps its
    // value.
    if (l == "analog") b->kind = BoardKind::Analog;
    else if (l == "digital") b->kind = BoardKind::Digital, b->span = b->span.empty() ? "t1" : b->span;
    else if (l == "conference") b->kind = BoardKind::Conference;
    else if (l == "msi") b->kind = BoardKind::Msi;
    else if (l == "bri") b->kind = BoardKind::Bri;
    else if (l == "ip") b->kind = BoardKind::Ip;
    else if (l == "ss7") b->kind = BoardKind::Ss7;
    else return "Kind must be analog, digital, conference, msi, bri, ip or ss7";
  } else if (key == "channels") {
    if (!ToInt(v, 1, 30, &b->channels)) return "Channels must be 1 to 30";
  } else if (key == "faxchannels") {
    if (!ToInt(v, 0, 30, &b->faxChannels)) return "FaxChannels must be 0 to 30";
  } else if (key == "span") {
    if (l != "t1" && l != "e1" && l != "isdn") return "Span must be t1, e1 or isdn";
    b->span = l;
  } else if (key == "path") {
    if (l != "h323" && l != "media") return "Path must be h323 or media";
    b->mediaPath = l == "media";
  } else if (key == "fixedvoice") {
    if (!ToBool(v, &b->fixedVoice)) return "FixedVoice must be on or off";
  } else if (key == "family") {
    if (l != "d41" && l != "dm3") return "Family must be d41 or dm3";
    b->dm3 = l == "dm3";
  } else if (key == "d42type") {
    if (!ToInt(v, 0, 18, &b->d42Type)) return "D42Type must be 0 to 18";
  } else if (key == "bus") {
    if (l != "scbus" && l != "peb") return "Bus must be scbus or peb";
    b->peb = l == "peb";
  } else if (key == "csp") {
    if (!CspList(l, &b->cspChannels)) return "Csp must be all, none or channel numbers 1 to 30";
  } else if (key == "style") {
    if (l == "cnf") b->style = ConfStyle::Cnf;
    else if (l == "dcb") b->style = ConfStyle::Dcb;
    else return "Style must be cnf or dcb";
  } else if (key == "conferences") {
    if (!ToInt(v, 1, 256, &b->conferences)) return "Conferences must be 1 to 256";
  } else if (key == "parties") {
    if (!ToInt(v, 1, 1024, &b->parties)) return "Parties must be 1 to 1024";
  } else if (key == "dsps") {
    if (!ToInt(v, 1, 16, &b->dsps)) return "Dsps must be 1 to 16";
  } else if (key == "resources") {
    if (!ToInt(v, 2, 64, &b->resources)) return "Resources must be 2 to 64";
  } else {
    return "unknown key '" + key + "' in a board section";
  }
  return {};
}

// The board's shape as a whole; an error text or empty.
std::string CheckBoard(BoardSpec* b, bool channelsGiven) {
  // The order matters from here on: the channel count is settled first, because the fax and Csp
  // checks below measure against it.
  if (b->kind == BoardKind::Analog && (b->channels < 4 || b->channels > 24))
    return "an analog board has 4 to 24 channels";
  // channelsGiven tells a Channels= line from the default of 4, which would not fit a span.
  // Span=isdn alone gives 23 channels, with Channels=30 it gives 30, and with Channels=4 it is an
  // error.
  if (b->kind == BoardKind::Digital) {
    int slots = b->span == "e1" ? 30 : b->span == "isdn" ? 23 : 24;
    // An ISDN primary rate span on an E1 carries 30 bearer channels.
    if (b->span == "isdn" && channelsGiven && b->channels == 30) slots = 30;
    if (channelsGiven && b->channels != slots)
      return "a " + b->span + " span has " + std::to_string(slots) + " channels";
    b->channels = slots;
  }
  if (b->kind == BoardKind::Bri) {
    if (channelsGiven && b->channels != 2) return "a bri station has 2 channels";
    b->channels = 2;
  }
  if (b->mediaPath && b->kind != BoardKind::Ip) return "Path is for ip boards";
  if (b->fixedVoice && (b->kind != BoardKind::Digital || !b->dm3)) return "FixedVoice is for dm3 spans";
  if (b->faxChannels > b->channels) return "FaxChannels exceeds Channels";
  if (b->kind == BoardKind::Msi) b->faxChannels = 0;
  // A lone 0 can only come from "all", since listed numbers start at 1. With 4 channels it becomes
  // 1, 2, 3, 4.
  if (b->cspChannels == std::vector<int>{0}) {
    b->cspChannels.clear();
    for (int c = 1; c <= b->channels; ++c) b->cspChannels.push_back(c);
  }
  for (int c : b->cspChannels)
    if (c > b->channels) return "Csp names channel " + std::to_string(c) + " of " + std::to_string(b->channels);
  if (b->d42Type != 0 && b->kind != BoardKind::Analog) return "D42Type is for analog boards";
  // Done last: with the count already at 0, the fax and Csp checks above would refuse numbers that
  // fit the parsed count.
  if (b->kind == BoardKind::Conference) b->channels = 0, b->faxChannels = 0;
  return {};
}

}  // namespace

Inventory Inventory::Default() {
  Inventory inv;
  inv.boards.push_back(BoardSpec{});
  return inv;
}

// Builds everything in a local inventory and moves it to *out at the very end, so a failed parse
// leaves *out untouched.
bool ParseInventory(std::string_view text, Inventory* out, std::string* error) {
  Inventory inv;
  // Keyed by board number, so sections may stand in any order in the file; the bool records
  // whether the section had a Channels= line.
  std::map<int, std::pair<BoardSpec, bool>> boards;
  enum { None, Simulator, Board } section = None;
  int boardNo = 0, lineNo = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string line = Trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++lineNo;
    // A semicolon starts a comment anywhere in the line, so no value can contain one. The second
    // Trim removes the blanks that stood before it.
    if (size_t semi = line.find(';'); semi != std::string::npos) line = Trim(line.substr(0, semi));
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']') return fail("a section header ends with ']'");
      std::string name = Lower(Trim(line.substr(1, line.size() - 2)));
      if (name == "simulator") {
        section = Simulator;
      } else if (name.rfind("board", 0) == 0 && ToInt(name.substr(5), 1, kMaxBoards, &boardNo)) {
        // Compared as numbers: [Board1] and [Board01] are the same board, and the second is
        // refused.
        if (boards.count(boardNo)) return fail("[Board" + std::to_string(boardNo) + "] appears twice");
        boards[boardNo] = {BoardSpec{}, false};
        section = Board;
      } else {
        return fail("unknown section [" + name + "] (Simulator or Board1 to Board" + std::to_string(kMaxBoards) + ")");
      }
      continue;
    }
    // Split at the first '=', so a value may itself contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected key=value");
    std::string key = Lower(Trim(line.substr(0, eq))), value = Trim(line.substr(eq + 1));
    std::string why = section == Simulator ? SimulatorKey(key, value, &inv.settings)
                      : section == Board   ? BoardKey(key, value, &boards[boardNo].first)
                                           : "a key before any section";
    if (section == Board && key == "channels") boards[boardNo].second = true;
    if (!why.empty()) return fail(why);
  }
  // The map runs in ascending order, so the first mismatch is the first gap: with boards 1, 2 and
  // 4, the entry 4 meets an expected 3. A file without any board section passes and gives an empty
  // list.
  int expected = 1;
  for (auto& [n, entry] : boards) {
    if (n != expected) {
      *error = "boards are numbered from 1 without gaps ([Board" + std::to_string(expected) + "] is missing)";
      return false;
    }
    ++expected;
    if (std::string why = CheckBoard(&entry.first, entry.second); !why.empty()) {
      *error = "[Board" + std::to_string(n) + "]: " + why;
      return false;
    }
    // Board n lands at index n - 1.
    inv.boards.push_back(entry.first);
  }
  *out = std::move(inv);
  return true;
}

Inventory Inventory::Load(std::string* error) {
  // A variable set to empty text counts as unset. A file it names must be readable, while an
  // unreadable simboard.ini just means the default board.
  const char* env = std::getenv("QEL_SIMBOARD");
  std::string path = env && *env ? std::string(env) : plat::WindowsDirFile("simboard.ini");
  std::string text;
  if (!plat::ReadWholeFile(path, text)) {
    if (env && *env) {
      *error = path + ": cannot be read";
      return Inventory{};
    }
    return Default();
  }
  Inventory inv;
  // *error is written only on failure. A valid file may also hold no boards, so a caller tells the
  // two apart by passing in an empty string.
  if (!ParseInventory(text, &inv, error)) {
    *error = path + ": " + *error;
    return Inventory{};
  }
  return inv;
}

}  // namespace simboard
