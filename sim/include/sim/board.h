// The simulated board as tests and tools drive it (exported by
// libsimboard.so, which every simulated board library shares). The scenario
// operations are those of the control socket and the simctl command; each
// returns an empty text on success, else the reason it was refused, and a
// refused operation changes nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace simboard {

// --- The scenario -----------------------------------------------------------

struct RingOptions {
  std::string ani, dnis, name;
  bool sdmf = false;        // a single-message caller-ID frame (number only)
  int64_t abandonMs = 0;    // the caller gives up after this long unanswered (0: never)
};
// An incoming call on line 'line' (1 to the number of lines).
std::string Ring(int line, const RingOptions& options);
// The far end hangs up (a ringing caller gives up; a connected one drops the loop).
std::string Hangup(int line);
// The far end presses keys (DTMF 0-9 * # A-D), 100 ms each with 100 ms between.
std::string Dtmf(int line, const std::string& digits);
// The far end sends a tone of one or two frequencies for 'ms'.
std::string SendTone(int line, int freq1, int freq2, int64_t ms);
// How the next call placed on the line ends: connect, busy, noanswer,
// noringback, intercept, nodialtone, fax or machine.
std::string AnswerNext(int line, const std::string& outcome);
// What the far end says once connected (and what a channel listening to its
// line records): parts separated by commas, each "silence:<ms>",
// "tone:<hz>[+<hz>]:<ms>" or "file:<path>@<coding>/<rate>[:<ms>]" with the
// codings adpcm, mulaw, alaw, pcm8, pcm16; "" is silence.
std::string Source(int line, const std::string& parts);
// The document the far end sends when the line's fax resource receives.
std::string OfferFax(int line, const std::string& tiffPath, bool poll, const std::string& remoteId);
// One text per line, and totals: "line 1 ringing ani=... offered=1 ...".
std::string Status();
// A command in the control socket's text form ("ring 1 ani=5551234"); the
// reply is "ok" or "ok <detail>", or "error: <reason>".
std::string Execute(const std::string& command);
// Runs a script of timed steps ("<time> <command>" per line, times as 2s,
// 1500ms or +500ms after the previous step; a line starting with "#" is a
// comment). Line numbers may be ranges ("1-240" or "all"); "{line}" in a
// step stands for each line number. "" when the script was scheduled, else
// the reason (and nothing was scheduled).
std::string RunScript(const std::string& script);

// --- What happened ----------------------------------------------------------

struct LineCounts {
  long offered = 0, answered = 0, completed = 0, abandoned = 0, remoteHangups = 0;
  long placed = 0, connected = 0, failed = 0;
};
LineCounts Counts(int line);
int LineCount();
// What a voice channel ("dxxxB1C1") transmitted and received, as bytes.
std::string Transmitted(const std::string& channel);
std::string Received(const std::string& channel);
// What the far end of a line heard, and the digits it heard dialled.
std::string Heard(int line);
std::string Dialled(int line);
// The transmit slot of a channel, a line's far end ("line:3") or a digital
// time slot ("dtiB1T1"); -1 for an unknown name.
int TransmitSlot(const std::string& device);
// Outbox files written by the fax resource of a channel.
std::vector<std::string> FaxesSent(const std::string& channel);
void ClearCaptures();

// --- The board itself -------------------------------------------------------

// Replaces the inventory with one read from 'text' (the simboard.ini form);
// "" or the parse error (the board is then left as it was).
std::string Configure(const std::string& text);
// Back to the start with the same inventory: no handles, calls, events or handlers.
void Reset();
void SetTimeScale(double scale);
int64_t Now();
// Waits (in real time, at most 'realMs') until 'done' holds, checking it
// with the board locked after each change on the board.
bool WaitUntil(const std::function<bool()>& done, long realMs);

// The control socket ("\\.\pipe\<name>" in the runtime directory, owner
// only). Started with the board unless the inventory says Control=off.
std::string StartControl(const std::string& name);
void StopControl();

}  // namespace simboard
