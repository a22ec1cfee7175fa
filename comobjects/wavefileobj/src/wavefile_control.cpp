// The wave file control: the result of the last QueryFile.
#include <cstdio>
#include <string>

#include "controlbase/simple_control.h"
#include "platform/crtfile.h"
#include "riff_walker.h"
#include "wave_tags.h"
#include "wavefileobj.h"

namespace wavefileobj {

namespace {

// Unknown tags print with at least two hex digits: 3 gives "Tag0x03" and 0xFFFE gives "Tag0xFFFE",
// which fits the buffer with room to spare. The result is widened character by character, which is
// right for ASCII names.
std::u16string FormatName(int tag) {
  const char* known = FindWaveTagName(static_cast<uint16_t>(tag));
  char text[16];
  if (!known) std::snprintf(text, sizeof text, "Tag0x%02X", static_cast<unsigned>(tag));
  const std::string name = known ? known : text;
  return std::u16string(name.begin(), name.end());
}

// QueryFile fills query_, and the getters read it until the next call. Before any QueryFile the
// flags are false, so the format getters fail with "Not Wave file".
class WaveFileControl final : public controlbase::SimpleControl<WaveFileControl, IWaveFileDispatch, IID_IWaveFile> {
 public:
  static constexpr char16_t kProgId[] = u"WaveFile.WaveFile";

  HRESULT get_IsWaveFile(VARIANT_BOOL* value) override {
    return Out(value, query_.isWave ? VARIANT_TRUE : VARIANT_FALSE);
  }
  HRESULT get_Rate(LONG* value) override { return Format(value, query_.rate); }
  HRESULT get_Channels(SHORT* value) override { return Format(value, query_.channels); }
  HRESULT get_BitsPerSample(SHORT* value) override { return Format(value, query_.bits); }
  HRESULT get_FormatType(LONG* value) override { return Format(value, query_.formatTag); }
  HRESULT get_FormatName(BSTR* value) override {
    if (!value) return E_POINTER;
    if (const HRESULT hr = CheckFormat(); hr != S_OK) return hr;
    *value = com::BstrFromU16(FormatName(query_.formatTag));
    return S_OK;
  }
  HRESULT get_Seconds(LONG* value) override {
    if (!value) return E_POINTER;
    *value = 0;
    if (const HRESULT hr = CheckFormat(); hr != S_OK) return hr;
    const int64_t bytesPerSecond = int64_t{query_.bits} * query_.rate / 8;
    // Zero bits or a zero rate, or a product below 8, comes out as 0 and would divide by zero
    // below.
    if (bytesPerSecond <= 0) return Fail("Cannot calculate duration, < 1 bytes/sec");
    *value = static_cast<LONG>(query_.riffSize / bytesPerSecond);
    return S_OK;
  }
  // Clears just the two flags; old numbers may remain in query_, but CheckFormat blocks access to
  // them until a new "fmt " chunk is read. After a failed walk, whatever was found before the
  // failure can still be queried.
  HRESULT QueryFile(BSTR fileName) override {
    query_.isWave = false;
    query_.formatFound = false;
    namespace crt = plat::crt;
    const int fd = crt::SOpen(com::BstrToUtf8(fileName).c_str(), crt::kRdOnly | crt::kBinary, crt::kDenyNone, 0);
    if (fd < 0) return Fail("Cannot open file");
    const std::string failure = WalkRiffFile(fd, query_);
    // Closed before the result is looked at, so success and failure both release the descriptor.
    crt::Close(fd);
    return failure.empty() ? S_OK : Fail(failure);
  }

 private:
  // The order decides the message: a file that is not a wave file is reported as such, not as
  // lacking a format chunk.
  HRESULT CheckFormat() const {
    if (!query_.isWave) return Fail("Not Wave file");
    if (!query_.formatFound) return Fail("Format chunk not found");
    return S_OK;
  }
  // Shared by the numeric getters; the format check comes first, so its failure takes precedence
  // over anything Out reports.
  template <class T, class V>
  HRESULT Format(T* value, V v) const {
    if (const HRESULT hr = CheckFormat(); hr != S_OK) return hr;
    return Out(value, v);
  }

  WaveQuery query_;
};

}  // namespace

}  // namespace wavefileobj

HRESULT WaveFile_CreateInstance(REFIID iid, void** out) {
  return wavefileobj::WaveFileControl::Create(iid, out);
}
