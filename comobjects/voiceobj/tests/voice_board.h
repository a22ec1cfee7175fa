// What the voice object's tests share: a Windows and runtime folder with the
// device profile of a simulated board of four analog lines (scanned by
// profcli) with the prompt file "digits" (prompt d+1 is the keypad tone of
// digit d) and the language "Test", the audio of the media tests in
// Audio(), the object library registered, the stand-in log server, and
// voice objects created by ProgID with a sink that records their events.
#pragma once
#include "voiceobj.h"

#include "com/classreg.h"
#include "sim_board_test.h"

#include <functional>
#include <string>
#include <vector>

namespace voicetest {

using simboardtest::ObjectError;

// The events a voice object fired, in order, as "Name(arguments)".
class Sink final : public _IVoiceObjEventsSink {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT IncomingCall() override { return Seen("IncomingCall()"); }
  HRESULT CallerHangUp() override { return Seen("CallerHangUp()"); }
  HRESULT AsyncComplete() override { return Seen("AsyncComplete()"); }
  HRESULT TrunkStateChange(LONG from, LONG to) override;
  HRESULT MediaStateChange(LONG from, LONG to) override;
  HRESULT DigitDetected(BSTR digit) override;
  HRESULT MediaNotify(LONG type) override;
  // Whether 'event' came (after position 'from').
  bool Has(const std::string& event, std::size_t from = 0) const;

  ULONG refs = 1;
  std::vector<std::string> seen;
  // Runs inside each event, as a script's handler does (called members
  // re-enter the object).
  std::function<void(const std::string& event)> handler;

 private:
  HRESULT Seen(const std::string& event) {
    seen.push_back(event);
    if (handler) handler(event);
    return S_OK;
  }
};

class VoiceBoardTest : public simboardtest::SimBoardTest {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A new voice object by ProgID, its sink advised.
  com::ComPtr<IVoiceObj> Create();
  // Rings line 1 and waits until the trunk of 'voice' rings.
  void RingAndWait(IVoiceObj* voice);
  // A call on line 1 answered by 'voice'.
  void Answered(IVoiceObj* voice);
  // greeting.wav and long.wav (8 s), 8 kHz 16-bit, beside digits.ipf.
  static std::string Audio(const std::string& name) { return windir_ + "/audio/" + name; }

  com::ComPtr<IVoiceObj> voice_;
  Sink sink_;

 private:
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace voicetest
