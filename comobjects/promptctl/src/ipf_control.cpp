// The prompt-file control: the IPF file object and a current prompt number
// for the per-prompt properties. File names are UTF-8 on disk; prompt texts
// are stored in the ANSI code page.
#include <optional>
#include <string>

#include "controlbase/simple_control.h"
#include "ipf_file.h"
#include "platform/text.h"
#include "promptctl.h"

namespace promptctl {

namespace {

std::string FileName(BSTR name) { return com::BstrToUtf8(name); }

// Keeps a null BSTR apart from an empty one: null becomes no text at all, which IpfFile refuses as
// a bad parameter, while an empty string is stored as a text of length zero.
std::optional<std::string> AnsiText(BSTR text) {
  if (!text) return std::nullopt;
  return plat::U16ToAnsi(com::BstrView(text));
}

// Turns the 1-based prompt numbers of the interface into the 0-based indexes of IpfFile, and its
// result codes into HRESULTs with an error text. Range checks are left to IpfFile: prompt number 0
// becomes index -1 and is refused there.
class IpfControl final : public controlbase::SimpleControl<IpfControl, IIPFDispatch, IID_IIPF> {
 public:
  static constexpr char16_t kProgId[] = u"IPF.IPF";

  HRESULT CreateEmpty(BSTR fileName, LONG prompts, LONG rate) override {
    return Result(file_.CreateEmpty(FileName(fileName), prompts, rate));
  }
  HRESULT DeletePrompt(LONG promptNr) override { return Result(file_.DeletePrompt(promptNr - 1)); }
  HRESULT ExtractPrompt(LONG promptNr, BSTR fileName) override {
    return Result(file_.ExtractPrompt(promptNr - 1, FileName(fileName)));
  }
  // The header word is read before HeaderWord tests for an open file. This works because the
  // header object exists while closed too, holding default values that are then not handed out.
  HRESULT get_DirLength(LONG* value) override { return HeaderWord(value, file_.Header().usedPrompts); }
  HRESULT get_NrPrompts(LONG* value) override { return HeaderWord(value, file_.Header().maxPrompts); }
  HRESULT get_PromptNr(LONG* value) override { return Out(value, current_ + 1); }
  // Accepts numbers out of range and works without an open file; the error comes when a prompt
  // property is read. Opening or closing a file leaves the number as it is.
  HRESULT put_PromptNr(LONG value) override {
    current_ = value - 1;
    return S_OK;
  }
  HRESULT get_PromptOffset(LONG* value) override { return SlotField(value, &ipf::Slot::offset); }
  HRESULT get_PromptBytes(LONG* value) override { return SlotField(value, &ipf::Slot::size); }
  // A prompt without a text gives an empty string and S_OK. The output is set only on success, and
  // the caller frees it.
  HRESULT get_PromptText(BSTR* value) override {
    if (!value) return E_POINTER;
    std::string text;
    const int rc = file_.GetText(current_, &text);
    if (rc != IPF_OK) return Result(rc);
    *value = com::BstrFromU16(plat::AnsiToU16(text));
    return S_OK;
  }
  HRESULT get_Rate(LONG* value) override { return HeaderWord(value, file_.Header().samplingRate); }
  HRESULT get_Reserved1(LONG* value) override { return HeaderWord(value, file_.Header().reserved1); }
  HRESULT put_Reserved1(LONG value) override { return Result(file_.SetReserved(kReserved1, value)); }
  HRESULT get_Reserved2(LONG* value) override { return HeaderWord(value, file_.Header().reserved2); }
  HRESULT put_Reserved2(LONG value) override { return Result(file_.SetReserved(kReserved2, value)); }
  HRESULT InsertPrompt(LONG promptNr, BSTR fileName, BSTR text) override {
    const std::optional<std::string> ansi = AnsiText(text);
    // The pointer refers into the local optional, which lives until the call has returned.
    return Result(file_.InsertPrompt(promptNr - 1, FileName(fileName), ansi ? &*ansi : nullptr));
  }
  HRESULT Open(BSTR fileName, VARIANT_BOOL readOnly) override {
    // VARIANT_TRUE is -1, but other nonzero values count as true as well, hence the comparison
    // with VARIANT_FALSE.
    return Result(file_.Open(FileName(fileName), readOnly != VARIANT_FALSE));
  }
  HRESULT SetPromptText(LONG promptNr, BSTR text) override {
    const std::optional<std::string> ansi = AnsiText(text);
    return Result(file_.SetPromptText(promptNr - 1, ansi ? &*ansi : nullptr));
  }
  HRESULT get_IsOpen(VARIANT_BOOL* value) override { return Out(value, Bool(file_.IsOpen())); }
  // Succeeds with no file open too.
  HRESULT Close() override {
    file_.Close();
    return S_OK;
  }
  // Answers while closed as well, and is then true.
  HRESULT get_ReadOnly(VARIANT_BOOL* value) override { return Out(value, Bool(file_.ReadOnly())); }

 private:
  static VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }
  static HRESULT Result(int rc) { return rc == IPF_OK ? S_OK : Fail(IpfResultText(rc)); }

  HRESULT HeaderWord(LONG* value, int32_t word) const {
    if (!file_.IsOpen()) return Result(IPF_NOT_OPEN);
    return Out(value, word);
  }
  // The member pointer selects which slot value to return, so offset and size share one lookup and
  // one range check.
  HRESULT SlotField(LONG* value, int32_t ipf::Slot::*field) const {
    ipf::Slot slot;
    const int rc = file_.GetSlot(current_, &slot);
    if (rc != IPF_OK) return Result(rc);
    return Out(value, slot.*field);
  }

  IpfFile file_;
  // Kept 0-based, so a new control starts at prompt number 1.
  LONG current_ = 0;
};

}  // namespace

}  // namespace promptctl

HRESULT IPF_CreateInstance(REFIID iid, void** out) { return promptctl::IpfControl::Create(iid, out); }
