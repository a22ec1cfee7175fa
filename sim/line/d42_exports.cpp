// The D/42 library (libd42mt.so): station-set features of the lines of an
// analog board the inventory marks as a station board (D42Type=<channel
// type>). Each such line has a display, parameters, indicator and flag
// bytes, an LCD prompt and a feature session; channels of other boards
// refuse every call but the type queries, which answer 0.
#include <array>
#include <cstring>
#include <map>
#include <string>

#include "line/analog_line.h"
#include "vendor/d42.h"
#include "voice/dx_support.h"

using namespace simboard;

namespace {

constexpr int kTextSize = 49;  // display, indicators, flags and prompt, terminator included
// The terminator is not included, so a caller reading a text parameter needs 8 bytes.
constexpr int kParmTextMax = 7;
constexpr int kTextParmFirst = 10, kTextParmLast = 11;
constexpr int kTerminalType = 5;
constexpr unsigned char kStatusReady = 1, kStatusOffHook = 2;

// What one station line keeps between calls. A set starts with these values when its channel is
// first used.
struct StationSet {
  std::string display = "READY";
  std::string prompt = "ENTER CODE";
  std::map<int, int> parms;
  std::map<int, std::string> textParms;
  std::array<char, kTextSize> indicators{};
  std::array<char, kTextSize> flags{};
  bool session = false;
};

// By channel name: the sets live as long as the process, as the board does.
std::map<std::string, StationSet>& Sets() {
  static std::map<std::string, StationSet> sets;
  return sets;
}

// For a channel that was found: its board number is then taken to name a voice board.
int BoardType(Access& a, const VoiceChannel& ch) { return a.board.VoiceBoard(ch.BoardNumber())->d42Type; }

// The station set behind a channel handle; null (the error set) when the
// handle is no channel of a station board.
struct StationCall : VoiceCall {
  // A station function goes on only if 'set' is filled in. It stays null for a handle that is no
  // channel and for a channel on a board whose type is 0.
  explicit StationCall(long h) : VoiceCall(h) {
    if (!channel) return;
    if (BoardType(*this, *channel) == 0) {
      board.devices().SetError(h, EDX_NOSUPPORT, "The channel is not on a station board");
      return;
    }
    // The first use of a channel creates its set. The pointer stays good when other sets are
    // added, since a std::map does not move its elements.
    set = &Sets()[channel->Name()];
    // The first indicator byte follows the hook and is refreshed on every call, so the functions
    // below read it without asking the line. A channel without an analog line gets 0.
    set->indicators[0] = channel->Analog() && channel->Analog()->OffHook() ? 1 : 0;
  }
  // Returns -1 so that a function can set the error and leave in one statement.
  int Refuse(long error, const std::string& why = {}) {
    board.devices().SetError(handle, error, why);
    return -1;
  }
  StationSet* set = nullptr;
};

// The size must be at least 1, which callers with a length of their own check first. strncpy fills
// the remainder with zeros, so 'out' needs room for the full size even when the text is short.
void CopyText(const std::string& text, char* out, size_t size) {
  std::strncpy(out, text.c_str(), size - 1);
  out[size - 1] = '\0';
}

}  // namespace

extern "C" {

// Uses VoiceCall and not StationCall, because an ordinary channel is a valid question here: its
// answer is 0, without the error StationCall would set.
int ATD4_CHTYPE(int dev) {
  VoiceCall v(dev);
  return v.channel ? BoardType(v, *v.channel) : 0;
}

int ATD4_BDTYPE(int dev) {
  Access a;
  Device* d = a.board.devices().Find(dev, DeviceKind::VoiceBoard);
  return d ? static_cast<VoiceBoardInfo*>(d->object)->d42Type : 0;
}

int d42_brdstatus(int dev, unsigned char* statusp, char* bufferp) {
  Access a;
  Device* d = a.board.devices().Find(dev, DeviceKind::VoiceBoard);
  if (!d || !statusp || !bufferp) return a.board.devices().SetError(dev, EDX_BADPARM), -1;
  // The cast holds because Find was asked for voice boards only.
  auto* b = static_cast<VoiceBoardInfo*>(d->object);
  if (b->d42Type == 0) return a.board.devices().SetError(dev, EDX_NOSUPPORT, "Not a station board"), -1;
  *statusp = kStatusReady;
  bufferp[0] = '\0';
  return 0;
}

int d42_chnstatus(int dev, unsigned char* statusp, char* bufferp) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!statusp || !bufferp) return s.Refuse(EDX_BADPARM);
  *statusp = s.set->indicators[0] ? kStatusOffHook : kStatusReady;
  bufferp[0] = '\0';
  return 0;
}

int d42_display(int dev, char* bufferp) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!bufferp) return s.Refuse(EDX_BADPARM);
  CopyText(s.set->display, bufferp, kTextSize);
  return 0;
}

// Display and prompt joined by a space and cut to the length. With the starting texts and a length
// of 10 the caller gets READY ENT and the terminator.
int d42_displayex(int dev, char* bufferp, int length) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!bufferp || length < 1) return s.Refuse(EDX_BADPARM);
  CopyText(s.set->display + " " + s.set->prompt, bufferp, static_cast<size_t>(length));
  return 0;
}

// The parameter number decides what parmvalp points to: 8 bytes of text for 10 and 11, an int32_t
// for the others. One that was never set reads as an empty text or 0.
int d42_getparm(int dev, int parm, void* parmvalp) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!parmvalp) return s.Refuse(EDX_BADPARM);
  if (parm >= kTextParmFirst && parm <= kTextParmLast) {
    CopyText(s.set->textParms[parm], static_cast<char*>(parmvalp), kParmTextMax + 1);
    return 0;
  }
  const int32_t value = s.set->parms[parm];
  // Copied as bytes, so the caller's pointer need not be aligned for an int32_t.
  std::memcpy(parmvalp, &value, sizeof value);
  return 0;
}

int d42_setparm(int dev, int parm, void* parmvalp) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!parmvalp) return s.Refuse(EDX_BADPARM);
  if (parm >= kTextParmFirst && parm <= kTextParmLast) {
    const char* text = static_cast<const char*>(parmvalp);
    // A long text is refused and not cut, so the old value stays. Seven characters pass, eight do
    // not.
    if (std::strlen(text) > kParmTextMax) return s.Refuse(EDX_BADPARM, "A text parameter has at most 7 characters");
    s.set->textParms[parm] = text;
    return 0;
  }
  int32_t value;
  std::memcpy(&value, parmvalp, sizeof value);
  s.set->parms[parm] = value;
  return 0;
}

int d42_getver(int dev, char* bufferp, int length) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!bufferp || length < 1) return s.Refuse(EDX_BADPARM);
  CopyText("D42 simulated 1.0", bufferp, static_cast<size_t>(length));
  return 0;
}

int d42_gtcallid(int dev, char* bufferp) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!bufferp) return s.Refuse(EDX_BADPARM);
  // The line has a caller only while ringing or connected. Once the far end has hung up, the
  // number can no longer be read.
  const CallInfo* call = s.channel->Analog() ? s.channel->Analog()->Caller() : nullptr;
  if (!call) return s.Refuse(EDX_CLIDINFO);
  CopyText(call->ani, bufferp, kTextSize);
  return 0;
}

int d42_indicators(int dev, char* bufferp) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!bufferp) return s.Refuse(EDX_BADPARM);
  // All 49 bytes are copied, not a string: on hook the first byte is 0 and would end a text copy
  // at once.
  std::memcpy(bufferp, s.set->indicators.data(), kTextSize);
  return 0;
}

int d42_flags(int dev, char* bufferp) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!bufferp) return s.Refuse(EDX_BADPARM);
  std::memcpy(bufferp, s.set->flags.data(), kTextSize);
  return 0;
}

int d42_lcdprompt(int dev, char* bufferp) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!bufferp) return s.Refuse(EDX_BADPARM);
  CopyText(s.set->prompt, bufferp, kTextSize);
  return 0;
}

// Opens the line's single session and writes at most four characters and a terminator. Board 1 and
// channel 12 give 2112; a longer extension is cut.
int d42_openfeaturesession(int dev, char* bufferp, int* termtype, int length) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!bufferp || !termtype || length < 0) return s.Refuse(EDX_BADPARM);
  if (s.set->session) return s.Refuse(EDX_BUSY, "A feature session is open");
  s.set->session = true;
  // The extension: 2 and the channel's board and line numbers.
  CopyText("2" + std::to_string(s.channel->BoardNumber()) + std::to_string(s.channel->ChannelNumber()), bufferp, 5);
  *termtype = kTerminalType;
  return 0;
}

int d42_closefeaturesession(int dev) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!s.set->session) return s.Refuse(EDX_IDLE, "No feature session is open");
  // Only the session ends; a text written to the display during it stays there.
  s.set->session = false;
  return 0;
}

int d42_writetodisplay(int dev, char* bufferp) {
  StationCall s(dev);
  if (!s.set) return -1;
  if (!bufferp) return s.Refuse(EDX_BADPARM);
  if (!s.set->session) return s.Refuse(EDX_IDLE, "No feature session is open");
  // Replaces the whole display and keeps the first 48 characters, which with the terminator just
  // fill what d42_display copies out.
  s.set->display = std::string(bufferp).substr(0, kTextSize - 1);
  return 0;
}
}
