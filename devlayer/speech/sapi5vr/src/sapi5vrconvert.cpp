// The recogniser's audio converters: the channel's format to the engine's
// 16 kHz 16-bit mono, through the device layer's converter chains.
#include <cstring>

#include "sapi/asr/sapi_asr.h"
#include "velim/cvtmgr.h"
#include "velim/dataformat.h"
#include "velim/waveformat.h"

namespace {

// Adapts a converter chain to the recogniser's interface and registers the maker for it during
// static initialisation. MakeConverter opens a chain from the source format to the engine's, and
// the object then owns that chain and closes it on destruction. Input may come in pieces of any
// size; bytes short of a whole block wait for the next call.
class CChainConverter : public SpAudioConverter {
 public:
  explicit CChainConverter(CConverter* chain) : m_pChain(chain) {}
  ~CChainConverter() override { CCvtMgr::Close(*m_pChain); }

  bool Convert(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& out) override {
    long inBlock = 0, outBytes = 0;
    if (!m_pChain->GetInputBlockSize(&inBlock) || inBlock <= 0) return false;
    m_Pending.insert(m_Pending.end(), data, data + bytes);
    // Rounds down to whole input blocks: with blocks of 4 bytes and 10 pending, 8 are converted
    // and 2 are kept.
    const long whole = static_cast<long>(m_Pending.size()) / inBlock * inBlock;
    out.clear();
    if (whole == 0) return true;
    long room = 0;
    if (!m_pChain->OutputBytesFor(whole, &room)) return false;
    // The chain converts in place, so the buffer must hold the larger of input and output.
    m_Work.assign(static_cast<size_t>(std::max(room, whole)), 0);
    std::memcpy(m_Work.data(), m_Pending.data(), static_cast<size_t>(whole));
    m_Pending.erase(m_Pending.begin(), m_Pending.begin() + whole);
    if (!m_pChain->Convert(m_Work.data(), whole, static_cast<long>(m_Work.size()), &outBytes)) return false;
    out.resize(static_cast<size_t>(outBytes) / 2);
    std::memcpy(out.data(), m_Work.data(), out.size() * 2);
    return true;
  }

 private:
  CConverter* m_pChain;
  std::vector<std::uint8_t> m_Pending;
  std::vector<std::uint8_t> m_Work;
};

std::unique_ptr<SpAudioConverter> MakeConverter(const SpWaveFormatEx& from) {
  WAVEFORMATEX wf{};
  std::memcpy(&wf, &from, sizeof wf);
  CDataFormat source;
  if (!source.SetWaveFormat(wf)) return nullptr;
  const CDataFormat engine(CODING_Linear, 16000, 16, 1);
  CConverter* chain = nullptr;
  bool found = false;
  // A null result tells the caller that no chain leads from this format to the engine's.
  if (!CCvtMgr::Open(&chain, source, engine, &found) || !found || !chain) return nullptr;
  return std::make_unique<CChainConverter>(chain);
}

// Installed with the device layer: the interface has no converters of its own.
const bool g_installed = (SpSetConverterMaker(&MakeConverter), true);

}  // namespace
