// The sound converter control: maps the caller's type codes to converter
// formats and reports the converter's failures as error information.
#include <string>

#include "controlbase/simple_control.h"
#include "soundcvtobj.h"
#include "sound_file_types.h"

namespace soundcvtobj {

namespace {

class SndCvtControl final : public controlbase::SimpleControl<SndCvtControl, ISndCvtDispatch, IID_ISndCvt> {
 public:
  static constexpr char16_t kProgId[] = u"SndCvt.SndCvt";

  HRESULT SoundFileConvert(BSTR inputFile, SHORT inputType, BSTR outputFile, SHORT outputType) override {
    std::optional<SndFlFormat> in = SoundFileType(inputType);
    if (!in) return Fail("Invalid input format type");
    const std::optional<SndFlFormat> out = SoundFileType(outputType);
    if (!out) return Fail("Invalid output format type");
    // File names on disk are UTF-8.
    const std::string inPath = com::BstrToUtf8(inputFile), outPath = com::BstrToUtf8(outputFile);
    const int rc = SndFlCvt(inputFile ? inPath.c_str() : nullptr, &*in, outputFile ? outPath.c_str() : nullptr,
                            &*out);
    if (rc != SNDFL_OK) return Fail("Convert error code " + std::to_string(rc));
    return S_OK;
  }
};

}  // namespace

}  // namespace soundcvtobj

HRESULT SndCvt_CreateInstance(REFIID iid, void** out) {
  return soundcvtobj::SndCvtControl::Create(iid, out);
}
