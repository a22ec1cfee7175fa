/*
 * Prepares the suite in a fixed order: folder, profile, scan, WYX.INI settings, object libraries,
 * log server. The folder comes first because the profile names an outbox inside it, and a fatal
 * failure in one step stops the rest. Tests then make objects through their registered ProgIDs and
 * reach members by name through IDispatch, not by C++ calls.
 */
#include "resource_board.h"

#include "platform/ini.h"

#include <sstream>

namespace boardtest {

namespace {

// The scan keeps the board's analog trunks, voice channels, fax resources
// and DCB conferences.
constexpr const char* kBoardLeftOut[] = {"WaveMedia", "SimTrunk", "SimMedia", "SapiTTS",  "Sapi5TTS",
                                         "Sapi5VR",   "SWVR",     "SPVR",     "OsrVR",    "Nu8VR",
                                         "NuVR",      "NuTTS",    "LHTTS",    "R4CnfConf"};

}  // namespace

void ResourceBoardTest::SetUpTestSuite() {
  ASSERT_NO_FATAL_FAILURE(MakeFolder("/tmp/qel-srobject-XXXXXX"));
  ASSERT_NO_FATAL_FAILURE(WriteProfile("[Simulator]\nControl=off\nTimeScale=20\nFaxOutbox=" + Outbox() +
                                           "\n[Board1]\nKind=analog\nChannels=4\nFaxChannels=4\n"
                                           "[Board2]\nKind=conference\nStyle=dcb\nDsps=1\nResources=12\n",
                                       "", kBoardLeftOut));
  ASSERT_NO_FATAL_FAILURE(ScanProfile());
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogForce", "No"));
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "ErrorPopup", "No"));
  std::stringstream libs(simboardtest::Env("QEL_OBJECT_LIBS"));
  for (std::string lib; std::getline(libs, lib, ':');) ASSERT_NO_FATAL_FAILURE(RegisterLibrary(lib));
  ASSERT_NO_FATAL_FAILURE(StartLogServer());
}

// Returns void because the ASSERT macros need it; after a failure Create hands back an empty
// pointer, which the test has to check.
void ResourceBoardTest::CreateByProgId(const char16_t* progId, REFIID iid, void** out) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out), S_OK);
}

HRESULT ResourceBoardTest::Call(IUnknown* object, const char16_t* name, std::vector<com::Variant> args, WORD flags,
                                com::Variant* result) {
  com::ComPtr<IDispatch> dispatch;
  HRESULT hr = object->QueryInterface(IID_IDispatch, dispatch.PutVoid());
  if (FAILED(hr)) return hr;
  // Gives the member somewhere to put its result when the caller wants none.
  com::Variant ignored;
  return com::CallByName(dispatch.Get(), name, flags, args.data(), static_cast<UINT>(args.size()),
                         result ? result : &ignored);
}

}  // namespace boardtest
