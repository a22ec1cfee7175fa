// CSilenceStream: 16-bit linear mono silence at a given rate, with a 20 ms
// ramp that fades the last real sample down to zero (Starting) and, when the
// audio resumes, back up to it (Ending). Writing builds the ramp from the
// last sample written. The buffered stream uses it to pad underruns.
#pragma once
#include <vector>
#include "velim/stream.h"

class CSilenceStream : public CStream {
 public:
  enum State : long { Undefined = 0, Idle = 1, Starting = 2, Pure = 3, Ending = 4 };

  // Warns and stays Undefined at 8000 samples per second.
  CSilenceStream();
  // Silence at the rate of format; Ok() tells whether it initialised.
  explicit CSilenceStream(const CDataFormat& format);

  bool IsMemory() const override { return true; }
  bool Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) override;
  bool Write(const void* buffer, long count, long* written) override;

  bool Ok() const { return m_bOk; }
  bool SetState(long state);
  long GetState() const { return m_lState; }
  // The converter stream whose pending data is discarded on entering Ending.
  bool SetPartner(CStream* partner);
  bool InterpolateSilence(const void* data, long bytes);
  long FrameSamples() const { return m_lFrameSamples; }
  long RampStep() const { return m_lRampStep; }
  // The current ramp: fade-out half then fade-in half (2 x ramp length).
  const short* Ramp() const { return m_Ramp.data(); }
  long RampLength() const { return m_lRampLength; }

 protected:
  ~CSilenceStream() override = default;

 private:
  bool Initialise();
  bool GetStartSilence(unsigned char* out, long count, long* produced);
  bool GetPureSilence(unsigned char* out, long count, long* produced);
  bool GetEndSilence(unsigned char* out, long count, long* produced, bool* endOfStream);
  void CopyRamp(unsigned char* out, long from, long bytes) const;
  // Drops what the partner converter stream holds of the fade-out.
  void DiscardPartnerData();

  long m_lFrameSamples = 0;
  long m_lFrameBytes = 0;
  long m_lRampStep = 0;
  long m_lState = Undefined;
  std::vector<short> m_Ramp;
  long m_lRampLength = 0;
  long m_lRampPos = 0;
  CStream* m_pPartner = nullptr;
  bool m_bInterpolated = false;
  bool m_bOk = false;
};
