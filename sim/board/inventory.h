// The simulated chassis: which boards there are, what each carries, and the
// simulator's own settings. Read from an INI-style file:
//
//   [Simulator]
//   TimeScale=1            ; simulated seconds per real second
//   Control=simboard       ; control socket name, or off
//   Capture=on             ; keep what every channel transmits and hears
//   FaxOutbox=<folder>     ; where sent faxes land (default <rundir>/simfax)
//   [Board1]
//   Kind=analog            ; analog | digital | conference
//   Channels=4             ; analog: 1-24 lines, each with its voice channel
//   FaxChannels=1          ; channels 1..n also carry a fax resource
//   Family=d41             ; d41 | dm3: the device family the channels report
//   Bus=scbus              ; scbus | peb (a PEB channel has no SC bus transmit slot)
//   Csp=3,4                ; channels with continuous speech processing: all, none or numbers
//   [Board2]
//   Kind=digital
//   Span=t1                ; t1 (24), e1 (30), isdn (23, or Channels=30 on an E1) time slots;
//                          ; isdn slots are signalled on a D channel, the others by bits
//   [Board3]
//   Kind=conference
//   Style=dcb              ; cnf (Conferences=, Parties=) or dcb (Dsps=, Resources=)
//   [Board4]
//   Kind=msi               ; stations (Channels=, Family=) and conferences (Resources=)
//   [Board5]
//   Kind=bri               ; a basic-rate ISDN station: B channels briS<n>T1 and T2 on one D channel
//   [Board6]
//   Kind=ip                ; IP channels iptB<n>T<c> (Channels= 1-30)
//   Path=h323              ; h323: the board opens as iptB<n> over H.323; media: only through ipmB<n>
//   FixedVoice=off         ; a dm3 span: on gives each slot's line device its voice channel
//   [Board7]
//   Kind=ss7               ; SS7 circuits dkB<n>T<c> of one SS7 trunk (Channels= 1-30)
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace simboard {

enum class BoardKind { Analog, Digital, Conference, Msi, Bri, Ip, Ss7 };
enum class ConfStyle { Cnf, Dcb };

struct BoardSpec {
  BoardKind kind = BoardKind::Analog;
  int channels = 4;      // lines of an analog board, time slots of a span
  int faxChannels = 0;   // voice channels 1..n carry a fax resource
  std::string span;      // digital: "t1", "e1" or "isdn"
  bool dm3 = false;      // the channels report the DM3 family
  bool peb = false;      // the channels sit on a PEB bus
  bool mediaPath = false;  // ip: opened through its media board only
  bool fixedVoice = false; // dm3 span: each slot's line device has its voice channel fixed to it
  std::vector<int> cspChannels;  // channel numbers with continuous speech processing
  int d42Type = 0;       // analog: the channel type of a D/42 station board, 0 for none
  ConfStyle style = ConfStyle::Cnf;
  int conferences = 8;   // cnf
  int parties = 32;      // cnf
  int dsps = 1;          // dcb
  int resources = 16;    // dcb: parties per DSP
};

struct Settings {
  double timeScale = 1.0;
  std::string control = "simboard";  // empty: no control socket
  bool capture = true;
  long captureLimit = 16L << 20;     // bytes kept per channel and direction
  std::string faxOutbox;             // empty: <rundir>/simfax
  int hookMs = 50;                   // one hook switch
  int ringCycleMs = 6000;            // one ring and its pause
  int pageMs = 2000;                 // one fax page
  int jitterMs = 0;                  // the clock wakes up to this late, at random
};

struct Inventory {
  Settings settings;
  std::vector<BoardSpec> boards;

  // One analog board of four lines with four voice channels.
  static Inventory Default();
  // The file named by $QEL_SIMBOARD, else simboard.ini in the Windows
  // directory, else the default. A file that cannot be read or parsed gives
  // an empty inventory and the reason in *error.
  static Inventory Load(std::string* error);
};

// Parses the text of an inventory file; false with "line N: ..." in *error.
bool ParseInventory(std::string_view text, Inventory* out, std::string* error);

}  // namespace simboard
