// Parsing and carrying out control commands.
#include "control/command.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string_view>

#include "board/board.h"
#include "control/call_generator.h"
#include "sim/board.h"

namespace simboard {
namespace {

constexpr const char* kHelp =
    "commands: ring <lines> [ani=N] [dnis=N] [name=T] [frame=sdmf|mdmf] [abandon=<time>]; hangup <lines>; "
    "dtmf <lines> <digits>; tone <lines> <hz>[+<hz>] [ms=N]; answer-next <lines> <outcome>; "
    "source <lines> <parts>; fax <lines> file=<tiff> [poll] [id=<text>]; status; scale <factor>; script; "
    "calls <lines> [count=N] [for=<time>] [keys=K,K...] [ani=N] [dnis=N] [gap=<time>] [think=<time>] "
    "[abandon=<time>] [hangup=<time>] [spread=<time>] [report=<file>]; calls-report; calls-stop; "
    "station <station> offhook|onhook|flash|state";

// One row of the grammar. ParseCommand reads lines, words and key=value arguments by it, so a new
// verb needs its row here besides the code that carries it out.
struct Verb {
  const char* name;
  bool takesLines;
  int words;  // positional words required after the lines
  std::vector<std::string> keys;
};

// The tables a request reads are made on the first request, after the server
// thread started, so at exit they would be destroyed before the server stops:
// they are never destroyed.
const std::vector<Verb>& Verbs() {
  static const auto* verbs = new std::vector<Verb>{
      {"ring", true, 0, {"ani", "dnis", "name", "frame", "abandon"}},
      {"hangup", true, 0, {}},
      {"dtmf", true, 1, {}},
      {"tone", true, 1, {"ms"}},
      {"answer-next", true, 1, {}},
      {"source", true, 1, {}},
      {"fax", true, 0, {"file", "poll", "id"}},
      {"status", false, 0, {}},
      {"scale", false, 1, {}},
      {"script", false, 0, {}},
      {"help", false, 0, {}},
      {"calls", true, 0, {"count", "for", "keys", "ani", "dnis", "gap", "think", "abandon", "hangup", "spread", "report"}},
      {"calls-report", false, 0, {}},
      {"calls-stop", false, 0, {}},
      {"station", false, 2, {}},
  };
  return *verbs;
}

// Words, with double quotes keeping blanks inside one word.
bool Split(const std::string& line, std::vector<std::string>* words) {
  // any records that a word has begun, even one without characters: "" yields an empty word, while
  // a run of blanks yields none. Quotes are dropped wherever they stand, so name="Ann Lee" is the
  // one word name=Ann Lee.
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words->push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words->push_back(word);
  // An odd number of quotes leaves the last one open, and the line is refused.
  return !quoted;
}

// Digits only and six at most, so atoi cannot overflow and a negative number never gets through.
bool Number(const std::string& s, int* out) {
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::atoi(s.c_str());
  return true;
}

// "1,3-5" becomes 1, 3, 4, 5 in the order written; a line named twice is listed twice. On failure
// *out may already hold the earlier parts, so the caller must discard it.
bool ParseLines(const std::string& text, int lineCount, std::vector<int>* out, std::string* why) {
  if (text == "all") {
    for (int n = 1; n <= lineCount; ++n) out->push_back(n);
    return true;
  }
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    size_t dash = part.find('-');
    int from, to;
    // Without a dash, substr(0, npos) is the whole part. to is read only when there is a dash;
    // otherwise the next line sets it.
    if (!Number(part.substr(0, dash), &from) || (dash != std::string::npos && !Number(part.substr(dash + 1), &to)))
      return *why = "'" + text + "' is not a line number, range or list", false;
    if (dash == std::string::npos) to = from;
    // These three tests together keep each number of the range between 1 and lineCount.
    if (from < 1 || to > lineCount || from > to)
      return *why = "line " + part + " is out of range (the board has lines 1 to " + std::to_string(lineCount) + ")", false;
    for (int n = from; n <= to; ++n) out->push_back(n);
  }
  return true;
}

// Accepts "440" or "350+440". The first frequency must be at least 1; the second stays 0 when it
// is not given.
bool CheckTone(const std::string& text) {
  size_t plus = text.find('+');
  int f1, f2 = 0;
  return Number(text.substr(0, plus), &f1) && (plus == std::string::npos || Number(text.substr(plus + 1), &f2)) &&
         f1 >= 1 && f1 < 4000 && f2 < 4000;
}

// Checks of the words of each verb that do not need the board.
bool CheckWords(const Command& c, std::string* why) {
  // Passes ok through and sets *why only on failure. The checks below index c.words directly,
  // which relies on ParseCommand having matched the number of words to the verb's row.
  auto need = [&](bool ok, const std::string& text) { return ok || (*why = text, false); };
  if (c.verb == "dtmf")
    return need(c.words[0].find_first_not_of("0123456789*#ABCDabcd") == std::string::npos,
                "'" + c.words[0] + "' holds a character that is not a DTMF digit");
  if (c.verb == "tone") {
    int64_t ms;
    if (c.named.count("ms") && (!ParseTime(c.named.at("ms"), &ms) || ms <= 0)) return need(false, "ms= needs a length");
    return need(CheckTone(c.words[0]), "'" + c.words[0] + "' is not a frequency (or two joined by +) below 4000 Hz");
  }
  if (c.verb == "answer-next") {
    static constexpr std::string_view outcomes[] = {"connect", "busy", "noanswer", "noringback", "intercept", "nodialtone", "fax", "machine"};
    return need(std::find(std::begin(outcomes), std::end(outcomes), c.words[0]) != std::end(outcomes),
                "unknown outcome '" + c.words[0] + "' (connect, busy, noanswer, noringback, intercept, nodialtone, fax, machine)");
  }
  if (c.verb == "ring") {
    int64_t ms;
    if (c.named.count("frame") && c.named.at("frame") != "sdmf" && c.named.at("frame") != "mdmf")
      return need(false, "frame= is sdmf or mdmf");
    if (c.named.count("abandon") && !ParseTime(c.named.at("abandon"), &ms)) return need(false, "abandon= needs a time");
    for (const char* key : {"ani", "dnis"})
      if (c.named.count(key) && c.named.at(key).size() > 32) return need(false, std::string(key) + "= is too long");
    return true;
  }
  if (c.verb == "station")
    return need(IsStationAction(c.words[1]), "'" + c.words[1] + "' is not offhook, onhook, flash or state");
  if (c.verb == "fax") return need(c.named.count("file") && !c.named.at("file").empty(), "fax needs file=<tiff>");
  if (c.verb == "scale") {
    char* end = nullptr;
    double d = std::strtod(c.words[0].c_str(), &end);
    // !*end refuses trailing text such as "2x". An empty word converts to 0 and falls below the
    // lower limit.
    return need(!*end && d >= 0.01 && d <= 100000, "scale needs a factor from 0.01 to 100000");
  }
  return true;
}

std::string Apply(const Command& c, int line) {
  auto sub = [line](std::string s) {
    for (size_t at; (at = s.find("{line}")) != std::string::npos;) s.replace(at, 6, std::to_string(line));
    return s;
  };
  auto named = [&](const char* key) { return c.named.count(key) ? sub(c.named.at(key)) : std::string(); };
  if (c.verb == "ring") {
    // Only frame=sdmf sets the flag; mdmf and no frame= at all give the same call.
    RingOptions o{named("ani"), named("dnis"), named("name"), named("frame") == "sdmf", 0};
    // The result needs no check here, since CheckWords has already parsed the same text.
    if (c.named.count("abandon")) ParseTime(c.named.at("abandon"), &o.abandonMs);
    return Ring(line, o);
  }
  if (c.verb == "hangup") return Hangup(line);
  if (c.verb == "dtmf") return Dtmf(line, sub(c.words[0]));
  if (c.verb == "tone") {
    int64_t ms = 1000;
    if (c.named.count("ms")) ParseTime(c.named.at("ms"), &ms);
    size_t plus = c.words[0].find('+');
    int f2 = plus == std::string::npos ? 0 : std::atoi(c.words[0].c_str() + plus + 1);
    // atoi stops at the plus sign, so "350+440" gives 350 here and 440 in f2.
    return SendTone(line, std::atoi(c.words[0].c_str()), f2, ms);
  }
  if (c.verb == "answer-next") return AnswerNext(line, c.words[0]);
  // The word silence stands for an empty source.
  if (c.verb == "source") return Source(line, sub(c.words[0]) == "silence" ? "" : sub(c.words[0]));
  if (c.verb == "fax") return OfferFax(line, named("file"), c.named.count("poll") > 0, named("id"));
  return "unknown command";
}

}  // namespace

// A bare number is in milliseconds: "250" and "250ms" give 250, "1.5s" gives 1500. The limit of
// 1e9 applies before the unit, so even in seconds the result fits. *ms is written only on success.
bool ParseTime(const std::string& text, int64_t* ms) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  std::string unit = end ? end : "";
  if (text.empty() || end == text.c_str() || v < 0 || v > 1e9) return false;
  if (unit == "s") v *= 1000;
  else if (unit != "ms" && !unit.empty()) return false;
  *ms = static_cast<int64_t>(v + 0.5);
  return true;
}

// Only the first line is split into words; what follows the newline is the body of a script. *out
// is set at the very end, so a refused command leaves it as it was.
bool ParseCommand(const std::string& text, int lineCount, Command* out, std::string* why) {
  size_t nl = text.find('\n');
  std::vector<std::string> words;
  if (!Split(text.substr(0, nl), &words)) return *why = "a quote is not closed", false;
  if (words.empty()) return *why = "empty command", false;
  Command c;
  c.verb = words[0];
  auto verb = std::find_if(Verbs().begin(), Verbs().end(), [&](const Verb& v) { return c.verb == v.name; });
  if (verb == Verbs().end()) return *why = "unknown command '" + c.verb + "'; " + kHelp, false;
  size_t next = 1;
  if (verb->takesLines) {
    if (words.size() < 2) return *why = c.verb + " needs a line number", false;
    if (!ParseLines(words[1], lineCount, &c.lines, why)) return false;
    next = 2;
  }
  for (; next < words.size(); ++next) {
    size_t eq = words[next].find('=');
    std::string key = words[next].substr(0, eq);
    bool known = std::find(verb->keys.begin(), verb->keys.end(), key) != verb->keys.end();
    // A key without "=" is stored with an empty value, which is how a bare "poll" counts as given.
    // A key given twice keeps the last value.
    if (known) c.named[key] = eq == std::string::npos ? "" : words[next].substr(eq + 1);
    else if (eq == std::string::npos || c.verb == "source") c.words.push_back(words[next]);
    else return *why = "'" + key + "' is not an argument of " + c.verb, false;
  }
  // Must come before CheckWords, which reads the words by position.
  if (static_cast<int>(c.words.size()) != verb->words)
    return *why = c.verb + " takes " + std::to_string(verb->words) + " word(s) after " +
                  (verb->takesLines ? "the lines" : "its name") + ", not " + std::to_string(c.words.size()), false;
  if (c.verb == "script") c.script = nl == std::string::npos ? "" : text.substr(nl + 1);
  if (!CheckWords(c, why)) return false;
  *out = std::move(c);
  return true;
}

std::string RunCommand(const Command& c) {
  if (c.verb == "help") return std::string("ok ") + kHelp;
  if (c.verb == "status") return "ok\n" + Status();
  if (c.verb == "scale") {
    SetTimeScale(std::strtod(c.words[0].c_str(), nullptr));
    return "ok";
  }
  // A prefix test: it takes calls, calls-report and calls-stop, and so keeps calls out of the loop
  // over the lines below.
  if (c.verb.rfind("calls", 0) == 0) return RunCallsCommand(c);
  if (c.verb == "station") return RunStationCommand(c);
  if (c.verb == "script") {
    std::string why = RunScript(c.script);
    return why.empty() ? "ok" : "error: " + why;
  }
  // Each line is done on its own; a refusal names the lines that were done.
  std::string errors, done;
  for (int line : c.lines) {
    if (std::string why = Apply(c, line); !why.empty()) errors += (errors.empty() ? "" : "; ") + why;
    else done += (done.empty() ? "" : ",") + std::to_string(line);
  }
  if (errors.empty()) return "ok";
  return "error: " + errors + (done.empty() ? "" : " (done on lines " + done + ")");
}

// Takes a command from text to reply; the line count is asked for each time, so ranges are checked
// against the board as it is now.
std::string Execute(const std::string& command) {
  Command c;
  std::string why;
  if (!ParseCommand(command, LineCount(), &c, &why)) return "error: " + why;
  return RunCommand(c);
}

}  // namespace simboard
