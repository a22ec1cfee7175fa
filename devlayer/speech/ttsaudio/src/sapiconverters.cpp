// The synthesiser's 16-bit linear audio through a converter chain of the
// media layer (rate, then coding), one chain per utterance.
#include "velim/sapiconverters.h"

#include <algorithm>
#include <cstring>

#include "sapi/tts/types.h"
#include "velim/cvtmgr.h"
#include "velim/dataformat.h"
#include "velim/waveformat.h"

namespace {

// Owns the chain it is given and closes it when destroyed, so nobody else may close it.
class ChainConverter : public sapi::AudioConverter {
 public:
  explicit ChainConverter(CConverter* chain) : chain_(chain) {}
  ~ChainConverter() override { CCvtMgr::Close(*chain_); }

  // Converts in place: the samples are copied into the output buffer, which must therefore hold
  // the larger of input and output. With 100 samples (200 bytes) and room for 50, it is sized 264
  // and then cut to the bytes produced.
  bool Convert(const int16_t* samples, std::size_t count, std::vector<uint8_t>* out) override {
    const long in = static_cast<long>(count * sizeof(int16_t));
    long room = 0;
    if (!chain_->OutputBytesFor(in, &room)) return false;
    out->resize(static_cast<std::size_t>(std::max(room, in)) + 64);
    std::memcpy(out->data(), samples, static_cast<std::size_t>(in));
    long produced = 0;
    if (!chain_->Convert(out->data(), in, static_cast<long>(out->size()), &produced)) return false;
    out->resize(static_cast<std::size_t>(produced));
    return true;
  }

 private:
  CConverter* chain_;
};

std::unique_ptr<sapi::AudioConverter> MakeChain(int fromRate, const sapi::WaveFormatEx& to) {
  WAVEFORMATEX wf;
  // The copy relies on both structures having the same layout; this catches a difference in size,
  // though not in field order.
  static_assert(sizeof wf == sizeof to);
  std::memcpy(&wf, &to, sizeof wf);
  CDataFormat target;
  if (!target.SetWaveFormat(wf)) return nullptr;
  const CDataFormat source(CODING_Linear, fromRate, 16, 1);
  CConverter* chain = nullptr;
  bool found = false;
  // Open may succeed without finding a chain, so all three are checked before the converter takes
  // ownership.
  if (!CCvtMgr::Open(&chain, source, target, &found) || !found || !chain) return nullptr;
  return std::make_unique<ChainConverter>(chain);
}

}  // namespace

bool InstallSapiTtsConverters() {
  // The static's initialiser runs once, even with concurrent callers, and the comma makes its
  // value true.
  static const bool installed = (sapi::SetConverterFactory(MakeChain), true);
  return installed;
}
