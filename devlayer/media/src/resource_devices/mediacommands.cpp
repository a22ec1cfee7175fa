// CMediaDev: the commands without a stream (tone, digits, dial).
#include "velim/errors.h"
#include "velim/mediadev.h"
#include "velim/ovglobal.h"

#define MEDIASTORE() ErrStore("mediadev", __LINE__)

bool CMediaDev::PlayTone(const CTone& tone, const char* termDigits) {
  if (!OnCommandEntry(COMMAND_Play)) return false;
  bool ok = DoPlayTone(tone, termDigits);
  // The start time is taken only when the tone has started, so a failed start leaves the earlier
  // time.
  if (ok) m_iStartTime = GetTimeStamp();
  return OnCommandExit(ok);
}

bool CMediaDev::PlayDigits(const char* digits) {
  if (!OnCommandEntry(COMMAND_PlayDigits)) return false;
  return OnCommandExit(DoPlayDigits(digits));
}

bool CMediaDev::GetDigits(int maxDigits, long maxTime, long interDigitTime,
                          const char* termDigits) {
  if (!OnCommandEntry(COMMAND_GetDigits)) return false;
  // The old digits are dropped only once the command has been entered; a refused GetDigits leaves
  // the buffer as it was.
  m_szDigitBuffer[0] = '\0';
  return OnCommandExit(DoGetDigits(maxDigits, maxTime, interDigitTime, termDigits));
}

bool CMediaDev::Dial(const char* number, bool cpa) {
  if (!OnCommandEntry(COMMAND_Dial)) return false;
  bool cpaSupported = false, dialSupported = false;
  // From here each early return goes through OnCommandExit(false), to pair with the entry above.
  if (!IsCPASupported(&cpaSupported)) return OnCommandExit(false);
  if (cpa && !cpaSupported)
    return MEDIASTORE(), Err(7, "Media does not support CPA"), OnCommandExit(false);
  if (!IsDialSupported(&dialSupported)) return OnCommandExit(false);
  // An empty number lets a device without dialling still run call progress.
  if (number && number[0] != '\0' && !dialSupported)
    return MEDIASTORE(), Err(8, "Media does not support dial"), OnCommandExit(false);
  // The result is reset before DoDial, so that the last call's result does not linger and one set
  // during this dial is not overwritten.
  SetCPAResult(true, false);
  return OnCommandExit(DoDial(number ? number : "", cpa));
}
