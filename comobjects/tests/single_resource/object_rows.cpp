/*
 * Describes the recognition, text-to-speech, conference and fax objects as rows, so that one set
 * of tests can run on each of them. A row ties an object's names, indexes and expected texts to a
 * function that starts a command on it by name through IDispatch. WriteRowFiles must run before
 * the recognition and fax commands, which take their paths from the strings it sets.
 */
#include "object_rows.h"

#include "resource_board.h"

namespace srtest {

namespace {

constexpr long kNoListen = -1;
// The DCB board of the tests offers five conference resources.
constexpr long kConfResources = 5;

// Read when a command starts, not when the rows are built, so ObjectRows may be called before
// WriteRowFiles.
std::string g_prompt;
std::string g_faxText;

// The recogniser plays a short prompt of silence, then listens.
HRESULT StartRecognition(IDispatch* asr) {
  // Has to fit the prompt's content, which MulawSilence writes as 8 kHz mu-law.
  constexpr long kVox64K = 3;
  com::Variant ignored;
  std::vector<com::Variant> args{S(g_prompt), I(1), I(4), I(kVox64K)};
  return com::CallByName(asr, u"PlayAndRecogDigits", DISPATCH_METHOD, args.data(), static_cast<UINT>(args.size()),
                         &ignored);
}

HRESULT StartPersonality(IDispatch* tts) {
  // The name must be a personality in the profile; ResourceBoardTest::SetUpTestSuite defines this
  // one.
  com::Variant ignored, name = S("Anna");
  return com::CallByName(tts, u"SetPersonality", DISPATCH_METHOD, &name, 1, &ignored);
}

// A conference on the resource.
HRESULT StartConference(IDispatch* conf) {
  com::Variant ignored;
  std::vector<com::Variant> args{I(2), I(2)};
  return com::CallByName(conf, u"CreateConf", DISPATCH_METHOD, args.data(), static_cast<UINT>(args.size()), &ignored);
}

// A one-page fax of a text file (the document is added again each time).
HRESULT StartSend(IDispatch* fax) {
  com::Variant ignored, text = S(g_faxText);
  HRESULT hr = com::CallByName(fax, u"AddTextFile", DISPATCH_METHOD, &text, 1, &ignored);
  // If the document cannot be added, its error is returned and nothing is sent.
  return FAILED(hr) ? hr : com::CallByName(fax, u"Send", DISPATCH_METHOD, nullptr, 0, &ignored);
}

}  // namespace

void WriteRowFiles(const std::string& windir) {
  g_prompt = windir + "/prompt.vox";
  // 300 ms at 8 bytes each, a file of 2400 bytes.
  WriteFile(g_prompt, MulawSilence(300));
  g_faxText = windir + "/row.txt";
  WriteFile(g_faxText, "One page for the fax row");
}

// Built on the first call and kept, so references to rows stay valid. Rows that end at their start
// function take ObjectRow's defaults; the conference row replaces its resource count, both codes
// and the abort flag.
const std::vector<ObjectRow>& ObjectRows() {
  static const std::vector<ObjectRow> rows = {
      {"recognition", u"Halvern.AsrObj", u"Halvern.AsrObj.9.2", 0, 1, 1,
       "You must assign the resource before calling this method.", "Channel %ld assigned elsewhere", kResTypeTrunk, 0, 1,
       u"{6C1E2A43-3B7D-4E59-9A0C-5D2F8B1E7A01}", 1, 4, StartRecognition},
      {"text-to-speech", u"Halvern.TtsObj", u"Halvern.TtsObj.9.2", 0, 1, 1,
       "You must assign the resource before calling this method.", "Resource %ld assigned elsewhere", kResTypeTrunk, 0, 1,
       u"{6C1E2A53-3B7D-4E59-9A0C-5D2F8B1E7A01}", 1, 4, StartPersonality},
      {"conference", u"Halvern.ConfObj", u"Halvern.ConfObj.9.2", 0, 1, -1,
       "You must assign the resource before calling this method.", "Channel %ld assigned elsewhere", kNoListen, 0, 1,
       u"{4C6B2E34-8D0A-11D3-B5C2-00A0C9A868E7}", 4, 3, StartConference, kConfResources, 20008, 20006,
       false},
      {"fax", u"Halvern.FaxObj", u"Halvern.FaxObj.9.2", 2, 3, -1,
       "You must set the channel number before calling this method.", "Channel %ld assigned elsewhere", kNoListen, 0,
       1, u"{4C6B2E44-8D0A-11D3-B5C2-00A0C9A868E7}", 5, 1, StartSend},
  };
  return rows;
}

}  // namespace srtest
