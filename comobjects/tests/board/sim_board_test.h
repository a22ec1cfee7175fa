// What the object tests on the simulated board share: a Windows and runtime
// folder of the test's own, the board's file and the device layer's profile
// (Velim.INI, scanned and set by profcli), the object libraries registered,
// the stand-in log server, message boxes recorded, message pumping and the
// error information of the last failing member. Each test's fixture derives
// from SimBoardTest and runs the set-up steps it needs in its
// SetUpTestSuite, each under ASSERT_NO_FATAL_FAILURE.
#pragma once
#include "com/olecontrol.h"
#include "fake_log_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace simboardtest {

constexpr HRESULT ObjectError(int code) { return static_cast<HRESULT>(0x80040000 | code); }

// The text of an environment variable; empty when it is not set.
std::string Env(const char* name);
bool WriteFile(const std::string& path, const std::string& bytes);
// Runs a program to its end (at most two minutes); true when it exited 0.
bool RunTool(const std::vector<std::string>& argv);
// Runs a shell command; what it wrote on its standard output.
std::string ShellOutput(const std::string& command);

// A host's site that answers the ambient user mode: design mode.
class DesignModeSite final : public IOleClientSite, public IDispatch {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else return *out = nullptr, E_NOINTERFACE;
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != DISPID_AMBIENT_USERMODE) return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_BOOL;
    result->boolVal = VARIANT_FALSE;
    return S_OK;
  }
};

class SimBoardTest : public ::testing::Test {
 public:
  static std::string Windir() { return windir_; }
  // A path in the test's folder.
  static std::string Path(const std::string& name) { return windir_ + "/" + name; }

 protected:
  // A new folder from the mkdtemp pattern 'pattern' as Windows, runtime and
  // configuration folder.
  static void MakeFolder(const char* pattern);
  // The board's file 'board.ini' from 'boardText', and Velim.INI: the
  // profile's folder, 'sections' and the technologies the scan leaves out.
  static void WriteProfile(const std::string& boardText, const std::string& sections,
                           std::span<const char* const> leftOut);
  // profcli's scan of the devices into the profile.
  static void ScanProfile();
  // profcli sets the profile's keys from 'keys' (one "\key=value" a line).
  static void SetProfileKeys(const std::string& keys);
  static void RegisterLibrary(const std::string& path);
  static void StartLogServer();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Handles the queued messages until 'done' holds (at most 'ms').
  static bool PumpUntil(const std::function<bool()>& done, int ms = 10000);
  static void Pump() { PumpUntil([] { return false; }, 0); }
  // The text of the error information the last failing member left.
  static std::string LastErrorText();

  static FakeLogServer* log_;
  static std::string windir_;
  // Message boxes shown during the test, "caption: text".
  std::vector<std::string> popups_;
};

}  // namespace simboardtest
