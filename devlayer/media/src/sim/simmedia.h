// CSimMedia: the simulated telephone's media device (TECHTYPE_SimMedia 2001),
// a wave device (velim/wave.h) whose digits come from the simulated trunk:
// technology message 0 carries one keypad character. Whenever the pending
// digits change it posts a copy of them (new char[], at most 31 characters)
// to the trunk (TECHTYPE_SimTrunk, 0), which shows them on the phone.
#pragma once
#include "wave.h"

constexpr int kSimMediaDisplayDigits = 31;

class CSimMedia : public CWave {
 public:
  CSimMedia();
  ~CSimMedia() override;
  static TECHTYPE GetClassTechType() { return TECHTYPE_SimMedia; }

  TECHTYPE GetTechType() override { return TECHTYPE_SimMedia; }
  bool DoClearDigitBuffer() override;
  bool OnDigit(char digit) override;
  bool OnDigitsTaken() override;

 private:
  bool SendDigitsToTrunk();
};
