#include "resource_board.h"

#include "platform/debug.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/window.h"
#include "sim/board.h"

#include <limits.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace boardtest {

FakeLogServer* ResourceBoardTest::log_ = nullptr;
std::string ResourceBoardTest::windir_;

namespace {

// The scan keeps the board's analog trunks, voice channels, fax resources
// and DCB conferences.
constexpr const char* kBoardLeftOut[] = {"WaveMedia", "SimTrunk", "SimMedia", "SapiTTS",  "Sapi5TTS",
                                         "Sapi5VR",   "SWVR",     "SPVR",     "OsrVR",    "Nu8VR",
                                         "NuVR",      "NuTTS",    "LHTTS",    "R4CnfConf"};

std::string BoardEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

bool RunProgram(const std::vector<std::string>& argv) {
  HANDLE child = plat::Spawn(argv);
  if (!child) return false;
  WaitForSingleObject(child, 120000);
  DWORD code = 1;
  plat::GetExitCode(child, &code);
  CloseHandle(child);
  return code == 0;
}

}  // namespace

void ResourceBoardTest::SetUpTestSuite() {
  char dir[] = "/tmp/qel-srobject-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  windir_ = dir;
  setenv("QEL_WINDIR", dir, 1);
  setenv("QEL_RUNDIR", dir, 1);
  setenv("XDG_CONFIG_HOME", dir, 1);
  const std::string board = windir_ + "/board.ini";
  ASSERT_TRUE(WriteText(board, "[Simulator]\nControl=off\nTimeScale=20\nFaxOutbox=" + Outbox() +
                                   "\n[Board1]\nKind=analog\nChannels=4\nFaxChannels=4\n"
                                   "[Board2]\nKind=conference\nStyle=dcb\nDsps=1\nResources=12\n"));
  setenv("QEL_SIMBOARD", board.c_str(), 1);
  std::string velim = "[Profile]\nPath=Profile\n[ProfileExcludeTechnologies]\n";
  for (const char* tech : kBoardLeftOut) velim += std::string(tech) + "\n";
  ASSERT_TRUE(WriteText(windir_ + "/Velim.INI", velim));
  ASSERT_TRUE(RunProgram({BoardEnv("QEL_PROFCLI"), "-S"}));
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogForce", "No"));
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "ErrorPopup", "No"));
  std::stringstream libs(BoardEnv("QEL_OBJECT_LIBS"));
  for (std::string lib; std::getline(libs, lib, ':');) {
    char path[PATH_MAX];
    ASSERT_NE(realpath(lib.c_str(), path), nullptr) << lib;
    ASSERT_EQ(com::RegisterServerLibrary(path), S_OK) << lib;
  }
  log_ = new FakeLogServer("refused");
  ASSERT_TRUE(log_->Ready());
}

void ResourceBoardTest::TearDownTestSuite() {
  delete log_;
  log_ = nullptr;
}

void ResourceBoardTest::SetUp() {
  plat::SetMessageBoxHook([this](const std::string& text, const std::string& caption, UINT) {
    popups_.push_back(caption + ": " + text);
    return IDOK;
  });
}

void ResourceBoardTest::TearDown() {
  Pump();
  plat::SetMessageBoxHook({});
}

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
  com::Variant ignored;
  return com::CallByName(dispatch.Get(), name, flags, args.data(), static_cast<UINT>(args.size()),
                         result ? result : &ignored);
}

bool ResourceBoardTest::PumpUntil(const std::function<bool()>& done, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string ResourceBoardTest::LastErrorText() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::string out = com::BstrToUtf8(text);
  SysFreeString(text);
  info->Release();
  return out;
}

}  // namespace boardtest
