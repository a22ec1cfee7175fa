// CSimMedia: the wave device's digit handling, followed each time by the
// phone's display update.
#include "simmedia.h"

#include <cstring>

#include "velim/devlink.h"

CSimMedia::CSimMedia() = default;
CSimMedia::~CSimMedia() = default;

bool CSimMedia::OnDigit(char digit) {
  const bool ok = CWave::OnDigit(digit);
  return SendDigitsToTrunk() && ok;
}

bool CSimMedia::OnDigitsTaken() { return CWave::OnDigitsTaken() && SendDigitsToTrunk(); }

bool CSimMedia::DoClearDigitBuffer() { return CWave::DoClearDigitBuffer() && SendDigitsToTrunk(); }

// The trunk owns the copy once posted; no trunk open means no display to update.
bool CSimMedia::SendDigitsToTrunk() {
  const std::string shown = PendingDigits().substr(0, kSimMediaDisplayDigits);
  char* copy = new char[shown.size() + 1];
  std::memcpy(copy, shown.c_str(), shown.size() + 1);
  const DevLink& link = GetDevLink();
  RESTYPE res;
  int resIndex = 0;
  CDev* trunk = nullptr;
  if (link.TechToRes && link.GetDevPtr && link.TechToRes(TECHTYPE_SimTrunk, 0, &res, &resIndex) &&
      link.GetDevPtr(res, resIndex, &trunk) && trunk &&
      trunk->PostTechMsg(0, 0, reinterpret_cast<LPARAM>(copy)))
    return true;
  delete[] copy;
  return true;
}
