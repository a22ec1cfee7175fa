// The single-step converters. Samples are little-endian, 16-bit samples
// signed, 8-bit linear samples unsigned with 128 as zero. A-law and mu-law are
// the standard G.711 codes; ADPCM is the 4-bit OKI (Dialogic) ADPCM at 12 bits,
// each byte high nibble first.
#pragma once
#include <cstdint>
#include <vector>
#include "velim/converter.h"

#define VELIM_CONVERTER_OPS                                                         \
  bool IsCompatible(const CDataFormat& from, const CDataFormat& to, bool* ok) override; \
  const char* GetName() override;                                                  \
  bool DoConvert(void* buffer, long inputBytes, long* outputBytes) override;       \
  bool GetBlockSizes(long* input, long* output) override;                          \
  bool Clone(CConverter** out) override;

// Channel doubling of 16-bit samples.
class CCvt161To2 : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// Left channel of 16-bit stereo.
class CCvt162To1 : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// Channel doubling of 8-bit samples.
class CCvt81To2 : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// Left channel of 8-bit stereo.
class CCvt82To1 : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// 16-bit to 8-bit unsigned linear.
class CCvt16LinTo8Lin : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// 8-bit unsigned to 16-bit linear.
class CCvt8LinTo16Lin : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// G.711 A-law encoder.
class CCvt16LinTo8A : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// G.711 A-law decoder.
class CCvt8ATo16Lin : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// G.711 mu-law encoder.
class CCvt16LinTo8Mu : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// G.711 mu-law decoder.
class CCvt8MuTo16Lin : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// ANSI bytes to UTF-16 units.
class CCvtAsciiToUc : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// UTF-16 units to ANSI bytes.
class CCvtUcToAscii : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

// Leaves the data as it is.
class CCvtCopy : public CConverter {
 public:
  VELIM_CONVERTER_OPS
};

namespace oki {
struct Coder;
}

// Codec state shared by the ADPCM encoder and decoder.
class CCvtADPCM : public CConverter {
 public:
  bool Reset() override;

 protected:
  // The state as the shared coder's: a block's loop codes with a local copy
  // and gives it back at the end.
  oki::Coder State() const;
  void SetState(const oki::Coder& c);

 private:
  long m_lPredictor = 0;  // 16-bit value, a multiple of 16 within the clip range
  long m_lStepIndex = 0;  // 0 to 48
};

// 16-bit linear to 4-bit ADPCM; odd sample counts end on a high nibble.
class CCvt16LinTo4ADPCM : public CCvtADPCM {
 public:
  VELIM_CONVERTER_OPS
};

class CCvt4ADPCMTo16Lin : public CCvtADPCM {
 public:
  VELIM_CONVERTER_OPS
};

// Bandlimited interpolation between two rates of 16-bit samples, channel by
// channel, carried across calls. The output of a call is held to the
// whole-block output size of its input; any surplus comes first in the next
// call. A call with fewer than 2 x Xoff frames fails without a report.
class CCvt16LinRate : public CConverter {
 public:
  VELIM_CONVERTER_OPS
  bool Reset() override;
  long ExtraBytes(double ratio) override;

 private:
  void Start(double factor, long xoff);
  void Produce(double factor, long positions, int channels);

  long m_lScale = 0;
  std::vector<int16_t> m_History;  // frames kept from the previous call
  std::vector<int16_t> m_Work;     // history followed by the new frames
  std::vector<int16_t> m_Output;   // frames produced and not yet delivered
  int64_t m_lTime = 0;             // position in the work buffer, 15 fraction bits
  bool m_bStarted = false;
};

#undef VELIM_CONVERTER_OPS
