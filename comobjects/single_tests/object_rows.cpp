/*
 * Supplies a table of four COM objects, for recognition, text-to-speech, conference and fax, so
 * that the same tests can run over each. A row joins the ProgIDs and expected error texts with a
 * function that starts work on the object through a late-bound call and returns its HRESULT.
 * WriteRowFiles has to run before the recognition and fax functions, which use the paths it sets.
 */
#include "object_rows.h"

#include "resource_board.h"

namespace srtest {

namespace {

constexpr long kResTypeTrunk = 1;

constexpr long kNoListen = -1;
// The DCB board of the tests offers five conference resources.
constexpr long kConfResources = 5;

// Read when a start function runs, not when the table is built, so the table may be fetched before
// the paths are set.
std::string g_prompt;
std::string g_faxTarget;

// The recogniser plays a short prompt of silence, then listens.
HRESULT StartRecognition(IDispatch* asr) {
  constexpr long kVox64K = 3;
  com::Variant ignored;
  std::vector<com::Variant> args{S(g_prompt), I(1), I(4), I(kVox64K)};
  return com::CallByName(asr, u"PlayAndRecogDigits", DISPATCH_METHOD, args.data(), static_cast<UINT>(args.size()),
                         &ignored);
}

HRESULT StartPersonality(IDispatch* tts) {
  com::Variant ignored, name = S("Anna");
  return com::CallByName(tts, u"SetPersonality", DISPATCH_METHOD, &name, 1, &ignored);
}

// A conference on the resource.
HRESULT StartConference(IDispatch* conf) {
  com::Variant ignored;
  std::vector<com::Variant> args{I(2), I(2)};
  return com::CallByName(conf, u"CreateConf", DISPATCH_METHOD, args.data(), static_cast<UINT>(args.size()), &ignored);
}

// A receive that waits for a sender who does not come.
HRESULT StartReceive(IDispatch* fax) {
  com::Variant ignored, target = S(g_faxTarget);
  return com::CallByName(fax, u"Receive", DISPATCH_METHOD, &target, 1, &ignored);
}

}  // namespace

// Only the prompt is created here; the fax target is just a path.
void WriteRowFiles(const std::string& windir) {
  g_prompt = windir + "/prompt.vox";
  WriteFile(g_prompt, MulawSilence(300));
  g_faxTarget = windir + "/row.tif";
}

// Built on the first call and kept until the program ends, so the reference stays valid. Only the
// conference row fills the last four fields; the others leave them at their defaults.
const std::vector<ObjectRow>& ObjectRows() {
  static const std::vector<ObjectRow> rows = {
      {"recognition", u"Halvern.AsrObj", u"Halvern.AsrObj.9.2", 0, 1, 1,
       "You must assign the resource before calling this method.", "Channel %ld assigned elsewhere", kResTypeTrunk, 0, 1, "(setbin)",
       StartRecognition},
      {"text-to-speech", u"Halvern.TtsObj", u"Halvern.TtsObj.9.2", 0, 1, 1,
       "You must assign the resource before calling this method.", "Resource %ld assigned elsewhere", kResTypeTrunk, 0, 1, "(setbin)",
       StartPersonality},
      {"conference", u"Halvern.ConfObj", u"Halvern.ConfObj.9.2", 0, 1, -1,
       "You must assign the resource before calling this method.", "Channel %ld assigned elsewhere", kNoListen, 0, 1,
       "(setbin)", StartConference, kConfResources, 20008, 20006, false},
      {"fax", u"Halvern.FaxObj", u"Halvern.FaxObj.9.2", 2, 3, -1,
       "You must set the channel number before calling this method.", "Channel %ld assigned elsewhere", kNoListen, 0,
       1, "(setbin)", StartReceive},
  };
  return rows;
}

}  // namespace srtest
