/*
 * Lets tests drive the real ICR object library against a fake routing service process and a fake
 * log server, all inside a temporary directory. The machine-wide part comes first: it sets the
 * environment and settings, starts the fakes and registers the library that each SetUp then
 * creates its object from. Events reach the sink only while messages are pumped, and the sink
 * keeps them as text for tests to compare. Commands are checked from the other end, through the
 * text file handed to the service.
 */
#include "icr_fixture.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "com/classreg.h"
#include "com/errorinfo.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "testing/spawned.h"

namespace icrtest {

// Static, so the directory, log server and service outlive the single test and its object.
std::string IcrFixture::dir_;
FakeLogServer* IcrFixture::log_ = nullptr;
HANDLE IcrFixture::service_ = nullptr;

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Empties the queue without waiting. The object's events travel as window messages, so without
// this the sink would see nothing.
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// Starts the service and waits for its "ready".
HANDLE StartService(const std::vector<std::string>& extra) {
  int out[2];
  if (pipe(out) != 0) return nullptr;
  std::vector<std::string> argv = {Env("QEL_PYTHON3"), Env("QEL_FAKE_ROUTING_SERVICE"), Env("QEL_RUNDIR"),
                                   Env("QEL_RUNDIR") + "/commands.txt"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  plat::SpawnOptions opt;
  opt.stdoutFd = out[1];
  qeltest::Spawned child(plat::Spawn(argv, opt));
  // The parent's copy of the write end must go, or the read below would not see the end of the
  // pipe when the child dies.
  close(out[1]);
  // A service that never says it is ready is ended, which ends the read.
  const bool ok = child.started() && qeltest::Bounded(
                                         [fd = out[0]] {
                                           // Five characters and a closing zero, so that the
                                           // buffer compares as a string.
                                           char ready[6] = {};
                                           return read(fd, ready, 5) == 5 && std::string(ready) == "ready";
                                         },
                                         "the routing service's \"ready\"", [&] { child.End(); });
  close(out[0]);
  return ok ? child.Release() : nullptr;
}

}  // namespace

HRESULT EventSink::QueryInterface(REFIID iid, void** out) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__IIcrObjEvents) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT EventSink::OperationComplete(LONG board, VARIANT_BOOL result) {
  events.push_back("OperationComplete(" + std::to_string(board) + (result ? ",True)" : ",False)"));
  // Called after the event is recorded, so the hook already finds it in the list.
  if (onOperationComplete) onOperationComplete();
  return S_OK;
}

HRESULT EventSink::StateChange(LONG board, LONG oldState, LONG newState) {
  events.push_back("StateChange(" + std::to_string(board) + "," + std::to_string(oldState) + "," +
                   std::to_string(newState) + ")");
  return S_OK;
}

HRESULT EventSink::RingStatus(LONG board, LONG ring, VARIANT_BOOL status) {
  events.push_back("RingStatus(" + std::to_string(board) + "," + std::to_string(ring) + (status ? ",True)" : ",False)"));
  return S_OK;
}

void IcrFixture::SetUpMachine(bool service, const std::vector<std::string>& serviceArgs, const std::string& rings) {
  char dir[] = "/tmp/qel-icrobj-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  dir_ = dir;
  // Set before the service starts, as StartService builds its arguments from QEL_RUNDIR.
  setenv("QEL_WINDIR", dir, 1);
  setenv("QEL_RUNDIR", dir, 1);
  setenv("XDG_CONFIG_HOME", dir, 1);
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "ErrorPopup", "No"));
  // With LogForce on, each level a test sets would be replaced by the detailed one.
  ASSERT_TRUE(plat::IniSet("WYX.INI", "Control", "LogForce", "No"));
  log_ = new FakeLogServer;
  ASSERT_TRUE(log_->Ready());
  if (service) {
    std::vector<std::string> args = serviceArgs;
    // An argument equal to kRings is a placeholder: the ring text is written to a file and the
    // argument becomes its path.
    for (std::string& a : args)
      if (a == kRings) {
        a = dir_ + "/rings.txt";
        std::ofstream(a) << rings;
      }
    service_ = StartService(args);
    ASSERT_NE(service_, nullptr);
  }
  char lib[PATH_MAX];
  ASSERT_NE(realpath(Env("QEL_ICROBJ_LIB").c_str(), lib), nullptr);
  ASSERT_EQ(com::RegisterServerLibrary(lib), S_OK);
}

void IcrFixture::TearDownMachine() {
  if (service_) {
    plat::TerminateProcessHandle(service_, 15);
    // Gives the service up to five seconds to end before its handle is closed and its directory
    // removed.
    WaitForSingleObject(service_, 5000);
    CloseHandle(service_);
    service_ = nullptr;
  }
  delete log_;
  log_ = nullptr;
  std::system(("rm -rf '" + dir_ + "'").c_str());
}

void IcrFixture::SetUp() {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"Halvern.IcrObj.9.2", &clsid), S_OK);
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IIcrObj, icr.PutVoid()), S_OK);
  com::ComPtr<IConnectionPointContainer> cpc;
  ASSERT_EQ(icr->QueryInterface(IID_IConnectionPointContainer, cpc.PutVoid()), S_OK);
  ASSERT_EQ(cpc->FindConnectionPoint(DIID__IIcrObjEvents, point_.Put()), S_OK);
  ASSERT_EQ(point_->Advise(&sink, &cookie_), S_OK);
  // Pumps only after the sink is connected, so events already queued are not lost to it.
  Pump();
}

void IcrFixture::TearDown() {
  // The connection point is null when SetUp stopped early. Otherwise the sink is disconnected
  // before the object is released.
  if (point_) point_->Unadvise(cookie_);
  point_.Reset();
  icr.Reset();
}

std::vector<std::string> IcrFixture::Commands() {
  std::ifstream in(dir_ + "/commands.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Searches the whole list, so an event that came before the call counts too. Pumping and looking
// come before the deadline check, so even 0 ms gives one full try.
bool IcrFixture::WaitForEvent(const EventSink& sink, const std::string& event, int ms) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(ms);
  for (;;) {
    Pump();
    for (const std::string& e : sink.events)
      if (e == event) return true;
    if (GetTickCount64() >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

std::string IcrFixture::LastError() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo also clears the thread's error, so a second call in a row gives "(no error
  // info)".
  if (GetErrorInfo(0, &info) != S_OK || !info) return "(no error info)";
  BSTR text = nullptr;
  info->GetDescription(&text);
  std::string s = com::BstrToUtf8(text);
  SysFreeString(text);
  info->Release();
  return s;
}

VARIANT Int(long v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = static_cast<LONG>(v);
  return x;
}

// The form in which COM passes an optional argument that the caller left out.
VARIANT Missing() {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_ERROR;
  x.scode = DISP_E_PARAMNOTFOUND;
  return x;
}

}  // namespace icrtest
