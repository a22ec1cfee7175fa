// The scenario operations of the C++ interface.
#include <algorithm>
#include <chrono>
#include <sstream>

#include "board/access.h"
#include "control/call_generator.h"
#include "fax/fax_resource.h"
#include "line/analog_line.h"
#include "line/span_slot.h"
#include "platform/path.h"
#include "sim/board.h"
#include "srl/event_queue.h"
#include "voice/channel.h"
#include "voice/tones.h"

namespace simboard {
namespace {

// The refusal shared by the operations that answer with a reason. Those that return a number or
// captured bytes have no room for one and give -1 or an empty value for an unknown line instead.
std::string NoLine(int line, const Board& board) {
  return "line " + std::to_string(line) + " does not exist (the board has " + std::to_string(board.LineCount()) +
         " lines)";
}

// One part of a source text: "silence:<ms>", "tone:<hz>[+<hz>]:<ms>", "file:<path>@<format>[:<ms>]".
std::string ParsePart(const std::string& text, SourcePart* part) {
  // Returns an empty string when the part is good, otherwise the reason. A text without a colon is
  // all kind and has an empty rest, so "silence" alone fails on its missing length.
  size_t colon = text.find(':');
  std::string kind = text.substr(0, colon), rest = colon == std::string::npos ? "" : text.substr(colon + 1);
  // Digits only, so signs and blanks are refused, and at most nine of them, so stoll can neither
  // throw nor overflow. *out is left alone on failure.
  auto number = [](const std::string& s, int64_t* out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9) return false;
    *out = std::stoll(s);
    return true;
  };
  if (kind == "silence") {
    part->kind = SourcePart::Silence;
    if (!number(rest, &part->ms) || part->ms <= 0) return "silence:<ms> needs a length in milliseconds";
    return {};
  }
  if (kind == "tone") {
    part->kind = SourcePart::Sound;
    // The last colon splits off the length: "350+440:500" gives the frequencies "350+440" and 500
    // ms.
    size_t c = rest.rfind(':');
    int64_t f1 = 0, f2 = 0;
    std::string freqs = rest.substr(0, c);
    size_t plus = freqs.find('+');
    // The missing colon is tested first, before c + 1 is used as a position. Without a '+' the
    // second frequency stays 0, and that is why only f1 has a lower bound here.
    if (c == std::string::npos || !number(freqs.substr(0, plus), &f1) ||
        (plus != std::string::npos && !number(freqs.substr(plus + 1), &f2)) || !number(rest.substr(c + 1), &part->ms) ||
        f1 < 1 || f1 > 3999 || f2 > 3999 || part->ms <= 0)
      return "tone:<hz>[+<hz>]:<ms> needs frequencies below 4000 Hz and a length";
    part->tone = {static_cast<int>(f1), static_cast<int>(f2)};
    return {};
  }
  if (kind == "file") {
    part->kind = SourcePart::File;
    size_t at = rest.rfind('@');
    if (at == std::string::npos) return "file:<path>@<coding>/<rate> needs the file's coding";
    std::string format = rest.substr(at + 1);
    size_t c = format.find(':');
    if (c != std::string::npos) {
      // The length is optional; when it is absent part->ms keeps its default. The format is then
      // cut at the colon, because ParseFormat takes the coding alone.
      if (!number(format.substr(c + 1), &part->ms)) return "the length after the coding is in milliseconds";
      format.resize(c);
    }
    part->path = rest.substr(0, at);
    if (!ParseFormat(format, &part->format)) return "unknown coding '" + format + "' (adpcm, mulaw, alaw, pcm8, pcm16 at 6000, 8000 or 11025)";
    // The file is read now, into the part, so an unreadable one is refused before the line's
    // source changes.
    if (!plat::ReadWholeFile(plat::ResolvePath(part->path), part->data)) return part->path + " cannot be read";
    return {};
  }
  return "unknown source part '" + kind + "' (silence, tone or file)";
}

}  // namespace

std::string Ring(int line, const RingOptions& o) {
  Access a;
  FarEnd* far = a.board.Line(line);
  if (!far) return NoLine(line, a.board);
  return far->Ring(CallInfo{o.ani, o.dnis, o.name, o.sdmf}, o.abandonMs);
}

std::string Hangup(int line) {
  Access a;
  FarEnd* far = a.board.Line(line);
  return far ? far->Hangup() : NoLine(line, a.board);
}

std::string Dtmf(int line, const std::string& digits) {
  Access a;
  FarEnd* far = a.board.Line(line);
  if (!far) return NoLine(line, a.board);
  if (digits.empty()) return "no digits given";
  return far->Dtmf(digits);
}

std::string SendTone(int line, int freq1, int freq2, int64_t ms) {
  Access a;
  FarEnd* far = a.board.Line(line);
  if (!far) return NoLine(line, a.board);
  if (freq1 < 1 || freq1 > 3999 || freq2 < 0 || freq2 > 3999) return "tone frequencies are 1 to 3999 Hz";
  return far->PlayTone({freq1, freq2}, ms);
}

// An outcome that does not parse is refused before anything is queued on the line.
std::string AnswerNext(int line, const std::string& outcome) {
  Access a;
  FarEnd* far = a.board.Line(line);
  if (!far) return NoLine(line, a.board);
  Outcome o;
  if (!ParseOutcome(outcome, &o))
    return "unknown outcome '" + outcome + "' (connect, busy, noanswer, noringback, intercept, nodialtone, fax, machine)";
  far->QueueOutcome(o);
  return {};
}

// All parts are parsed before Access is made, so files are read before the board is entered, and
// one bad part leaves the line's present source as it was.
std::string Source(int line, const std::string& parts) {
  std::vector<SourcePart> list;
  std::stringstream in(parts);
  for (std::string text; std::getline(in, text, ',');) {
    // Empty pieces are skipped: "silence:100,,tone:440:200" gives two parts. As the comma always
    // separates, a file's path cannot contain one.
    if (text.empty()) continue;
    SourcePart part;
    if (std::string why = ParsePart(text, &part); !why.empty()) return why;
    list.push_back(std::move(part));
  }
  Access a;
  FarEnd* far = a.board.Line(line);
  return far ? far->SetSource(std::move(list)) : NoLine(line, a.board);
}

std::string OfferFax(int line, const std::string& tiffPath, bool poll, const std::string& remoteId) {
  // The path and the identifier are checked before the board is entered. An empty result from
  // ResolvePath is taken to mean that there is no such file.
  std::string resolved = plat::ResolvePath(tiffPath);
  if (resolved.empty()) return tiffPath + " does not exist";
  if (remoteId.size() > 20) return "a remote identifier has at most 20 characters";
  Access a;
  FarEnd* far = a.board.Line(line);
  if (!far) return NoLine(line, a.board);
  // A line may have no voice channel, and a channel may have no fax; both end in the same refusal.
  FaxResource* fax = far->Channel() ? far->Channel()->Fax() : nullptr;
  if (!fax) return "line " + std::to_string(line) + " has no fax resource";
  fax->Offer(FaxDocument{resolved, poll, remoteId});
  return {};
}

// One text line per board line, then a total without a final newline. Lines are numbered from 1 to
// LineCount(), so Line(n) is used here without a null check.
std::string Status() {
  Access a;
  std::ostringstream out;
  LineCounts total;
  for (int n = 1; n <= a.board.LineCount(); ++n) {
    FarEnd* far = a.board.Line(n);
    const CallCounts& c = far->Counts();
    out << "line " << n << " " << (far->Channel() ? far->Channel()->Name() : "-") << " " << far->StateName()
        << " offered=" << c.offered << " answered=" << c.answered << " completed=" << c.completed
        << " abandoned=" << c.abandoned << " placed=" << c.placed << " connected=" << c.connected << "\n";
    total.offered += c.offered, total.answered += c.answered, total.completed += c.completed;
    total.abandoned += c.abandoned, total.placed += c.placed, total.connected += c.connected;
  }
  out << "total lines=" << a.board.LineCount() << " offered=" << total.offered << " answered=" << total.answered
      << " completed=" << total.completed << " abandoned=" << total.abandoned << " placed=" << total.placed
      << " connected=" << total.connected << " time=" << a.board.Now() << "ms scale=" << a.board.Scale();
  return out.str();
}

LineCounts Counts(int line) {
  Access a;
  FarEnd* far = a.board.Line(line);
  if (!far) return {};
  const CallCounts& c = far->Counts();
  // Filled by position, so this order must stay that of the members of LineCounts.
  return {c.offered, c.answered, c.completed, c.abandoned, c.remoteHangups, c.placed, c.connected, c.failed};
}

int LineCount() {
  Access a;
  return a.board.LineCount();
}

// An unknown channel gives an empty string, which a caller cannot tell from a channel that has
// sent nothing.
std::string Transmitted(const std::string& channel) {
  Access a;
  VoiceChannel* ch = a.board.Channel(channel);
  return ch ? ch->Transmitted().Bytes() : std::string();
}

std::string Received(const std::string& channel) {
  Access a;
  VoiceChannel* ch = a.board.Channel(channel);
  return ch ? ch->Received().Bytes() : std::string();
}

std::string Heard(int line) {
  Access a;
  FarEnd* far = a.board.Line(line);
  return far ? far->Heard().Bytes() : std::string();
}

std::string Dialled(int line) {
  Access a;
  FarEnd* far = a.board.Line(line);
  return far ? far->Dialled() : std::string();
}

int TransmitSlot(const std::string& device) {
  Access a;
  if (device.rfind("line:", 0) == 0) {
    FarEnd* far = a.board.Line(std::atoi(device.c_str() + 5));
    return far ? far->txSlot : -1;
  }
  // Other names are tried as a voice channel first and as a DTI slot second; -1 means that neither
  // knows the name.
  if (VoiceChannel* ch = a.board.Channel(device)) return ch->txSlot;
  if (FarEnd* slot = a.board.DtiSlot(device)) return slot->txSlot;
  return -1;
}

std::vector<std::string> FaxesSent(const std::string& channel) {
  Access a;
  VoiceChannel* ch = a.board.Channel(channel);
  return ch && ch->Fax() ? ch->Fax()->Sent() : std::vector<std::string>{};
}

void ClearCaptures() {
  Access a;
  for (int n = 1; n <= a.board.LineCount(); ++n) {
    FarEnd* far = a.board.Line(n);
    far->Heard().Clear();
    // Channels are reached through their lines, and a line without one has only its own capture
    // cleared.
    if (VoiceChannel* ch = far->Channel()) ch->Transmitted().Clear(), ch->Received().Clear();
  }
}

std::string Configure(const std::string& text) {
  Inventory inv;
  std::string why;
  // Parsed into a separate inventory first, so a faulty text returns its reason and leaves the
  // running board as it is.
  if (!ParseInventory(text, &inv, &why)) return why;
  Access a;
  a.board.Configure(inv);
  // Done under the same Access as the change, so no other user of the board comes between the two.
  ForgetCalls();
  return {};
}

void Reset() {
  {
    // The inner block ends this Access before the event queue is reset, so the queue is not reset
    // while the board is still held.
    Access a;
    a.board.Reset();
    ForgetCalls();
  }
  EventQueue::Get().Reset();
}

void SetTimeScale(double scale) {
  Access a;
  a.board.SetScale(scale);
}

int64_t Now() {
  Access a;
  return a.board.Now();
}

bool WaitUntil(const std::function<bool()>& done, long realMs) {
  Access a;
  // The limit runs in real time, not on the board's clock, so the time scale does not stretch or
  // shorten it.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  // The wait ends when done() holds or the time is up. done() is asked once more afterwards to
  // tell the two apart, so it may be called many times and should have no side effects.
  return a.board.WaitFor(a.lock, [&] { return done() || std::chrono::steady_clock::now() >= until; }) && done();
}

}  // namespace simboard
