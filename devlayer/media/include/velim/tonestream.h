// CToneStream: hands a tone to a media device's play path. Reading renders
// the tone as samples in the stream's format (default 8 kHz 16-bit mono):
// each frequency a sine at its level (dB below full scale), switched on and
// off in the tone's cadence. A continuous tone with no time limit never ends.
#pragma once
#include "velim/stream.h"
#include "velim/tone.h"

class CToneStream : public CStream {
 public:
  explicit CToneStream(const CTone& tone);

  bool Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) override;
  bool IsEndOfStream() override;
  bool GetTotalReadCount(long* count) override;
  bool GetLength(long* length, UNITS units) override;
  // A new tone stream with this one's attributes and tone.
  virtual bool Clone(CStream** out) const;
  const CTone& Tone() const { return m_Tone; }

 private:
  CTone m_Tone;
  long long m_llFrame = 0;  // samples rendered so far
  long m_lTotalRead = 0;
  bool m_bEnd = false;
};
