// platform-selfcheck: runs every facility of the platform layer once, in a
// fresh Windows and runtime directory, and prints one line per check.
// "--child TAG NUMBER" is the child it starts to check spawning and what
// processes share: named objects, shared memory, registered messages,
// published windows and mailslots; "--service NAME" is the service program
// it installs and runs under the fake service manager.
#include "platform/debug.h"
#include "platform/dynlib.h"
#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/mailslot.h"
#include "platform/path.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "platform/window.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Not 0, so a child that merely ends normally does not pass, and one past the last code in
// ChildFailure's table.
constexpr int kChildExitCode = 7;

// The default argument is evaluated at each call, so the error is the one left by the call that
// just failed. RegOpenKeyEx and RegQueryValueEx return their code instead of setting it, so their
// callers pass it in.
std::string Fail(const std::string& why, DWORD err = GetLastError()) {
  return why + " (error " + std::to_string(err) + ": " + plat::WinErrorText(err) + ")";
}

std::string CheckText() {
  // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
  // the e would join it. In UTF-16 the text is G, r, ü, ß, e, space, euro sign, space and 1: nine
  // units from thirteen bytes.
  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 1";
  if (plat::U16ToUtf8(plat::Utf8ToU16(utf8)) != utf8) return "UTF-8 -> UTF-16 -> UTF-8 changed the text";
  if (plat::Utf8ToU16(utf8).size() != 9) return "UTF-16 length is not 9";
  if (plat::AnsiToUtf8("\x80\xE9") != "\xE2\x82\xAC\xC3\xA9") return "ANSI 80 E9 is not the euro sign and e-acute";
  if (plat::Utf8ToAnsi(utf8) != "Gr\xFC\xDF" "e \x80 1") return "UTF-8 -> ANSI is wrong";
  if (!plat::IEquals("STRASSE.ini", "strasse.INI")) return "case-insensitive compare failed";
  // As in the Windows printf family, %S takes the other width: UTF-16 text in Format, narrow text
  // in FormatW.
  if (plat::Format("%s/%S/%lu", "a", u"\u00e9", DWORD(7)) != "a/\xC3\xA9/7") return "Format with %s and %S is wrong";
  if (plat::FormatW(u"%s/%S", u"w", "n") != u"w/n") return "FormatW with %s and %S is wrong";
  return {};
}

std::string CheckPaths() {
  std::string dir = plat::WindowsDir() + "/Prompts";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/Hello.WAV") << "RIFF";
  // The same file is asked for with backslashes and in other case; the answer must be the name as
  // it is stored on disk.
  std::string found = plat::ResolvePath(plat::WindowsDir() + "\\prompts\\hello.wav");
  if (found != dir + "/Hello.WAV") return "prompts\\hello.wav resolved to '" + found + "'";
  if (!plat::ResolvePath(plat::WindowsDir() + "/prompts/missing.wav").empty()) return "a missing file resolved";
  if (!plat::ResolvePath("C:\\Prompts\\Hello.WAV").empty()) return "a drive letter resolved";
  return {};
}

std::string CheckIni() {
  // Section, key and file name are written in one case and read back in others: all three are
  // case-insensitive on Windows, while the file system underneath may tell them apart.
  if (!WritePrivateProfileString("Platform", "Greeting", "hello world", "SELFCHECK.INI"))
    return Fail("WritePrivateProfileString failed");
  WritePrivateProfileString("Platform", "Count", "42", "SELFCHECK.INI");
  char buf[64];
  DWORD n = GetPrivateProfileString("PLATFORM", "greeting", "", buf, sizeof buf, "selfcheck.ini");
  if (std::string(buf, n) != "hello world") return "read back '" + std::string(buf, n) + "'";
  if (GetPrivateProfileInt("platform", "COUNT", 0, "SelfCheck.ini") != 42) return "Count is not 42";
  GetPrivateProfileString("Platform", "Missing", "fallback", buf, sizeof buf, "SELFCHECK.INI");
  if (std::strcmp(buf, "fallback") != 0) return "the default was not returned";
  return {};
}

std::string CheckRegistry() {
  const std::string key = "Software\\QEL\\Selfcheck";
  if (!plat::RegSetString(HKEY_LOCAL_MACHINE, key, "Greeting", "hello") ||
      !plat::RegSetDword(HKEY_LOCAL_MACHINE, key, "Answer", 42))
    return Fail("writing the values failed");
  HKEY k = nullptr;
  if (LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\qel\\SELFCHECK", 0, KEY_READ, &k); rc != ERROR_SUCCESS)
    return Fail("RegOpenKeyEx failed", DWORD(rc));
  DWORD type = 0, value = 0, size = sizeof value;
  LONG rc = RegQueryValueEx(k, "answer", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || value != 42) return Fail("Answer did not read back as DWORD 42", DWORD(rc));
  std::string s;
  if (!plat::RegGetString(HKEY_LOCAL_MACHINE, key, "Greeting", s) || s != "hello") return "Greeting read back as '" + s + "'";
  return {};
}

// What the window procedure of the window check saw.
struct WindowLog {
  bool posted = false, timer = false;
  // Holds the thread that ran the procedure for the sent message, not the one that sent it;
  // CheckWindow expects the window's own thread here.
  DWORD senderThread = 0;
};
WindowLog g_window;

LRESULT SelfcheckWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_USER + 1: g_window.posted = wp == 11 && lp == 22; return 0;
    case WM_USER + 2: g_window.senderThread = GetCurrentThreadId(); return LRESULT(wp * 2);
    case WM_TIMER: g_window.timer = wp == 5; return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

// A second thread sends while this one pumps: a message sent across threads is handled by the
// window's thread, and only while that thread takes messages. The loop runs until the post, the
// timer and the send have been seen, or five seconds have passed.
std::string CheckWindow() {
  HWND hwnd = plat::CreateHiddenWindow("QelSelfcheckWindow", "selfcheck", SelfcheckWindowProc);
  if (!hwnd) return Fail("no window");
  PostMessage(hwnd, WM_USER + 1, 11, 22);
  SetTimer(hwnd, 5, 20, nullptr);
  std::uintptr_t sent = 0;
  std::thread sender([&] { SendMessageTimeout(hwnd, WM_USER + 2, 21, 0, SMTO_NORMAL, 5000, &sent); });
  ULONGLONG until = GetTickCount64() + 5000;
  while (!(g_window.posted && g_window.timer && g_window.senderThread) && GetTickCount64() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  // The answer, 21 * 2 = 42, is read only after the join. The sender's own five-second timeout
  // keeps the join from hanging when the loop gave up.
  sender.join();
  KillTimer(hwnd, 5);
  DestroyWindow(hwnd);
  if (!g_window.posted) return "the posted message did not arrive";
  if (g_window.senderThread != GetCurrentThreadId()) return "the sent message was not handled on the window's thread";
  if (sent != 42) return "SendMessage returned " + std::to_string(sent);
  if (!g_window.timer) return "no WM_TIMER";
  return {};
}

std::string CheckAtoms() {
  std::string name = "QEL_SELFCHECK_" + std::to_string(getpid());
  UINT msg = RegisterWindowMessage(name.c_str());
  if (msg < 0xC000 || msg > 0xFFFF) return "RegisterWindowMessage gave " + std::to_string(msg);
  if (RegisterWindowMessage(name.c_str()) != msg) return "the same name gave another message";
  ATOM atom = GlobalAddAtom(name.c_str());
  char buf[64] = {};
  std::string why;
  if (!atom) why = Fail("GlobalAddAtom failed");
  else if (GlobalFindAtom(name.c_str()) != atom) why = "GlobalFindAtom did not find the atom";
  else if (GlobalGetAtomName(atom, buf, sizeof buf) == 0 || name != buf) why = std::string("atom name read back as '") + buf + "'";
  if (atom) GlobalDeleteAtom(atom);
  // The atom was added once, so one delete removes it. The name is still registered as a window
  // message, which must not make it findable as a global atom.
  if (why.empty() && GlobalFindAtom(name.c_str()) != 0) why = "the deleted atom is still found";
  return why;
}

std::string CheckDebug() {
  std::string seen;
  // The hook takes the message box's place, so no dialog waits for a user. It captures seen by
  // reference, so the previous hook must be put back before this function returns.
  auto previous = plat::SetMessageBoxHook([&](const std::string& text, const std::string& caption, UINT) {
    seen = caption + ": " + text;
    return IDNO;
  });
  int answer = MessageBox(0, "Continue?", "Selfcheck", MB_YESNO);
  plat::SetMessageBoxHook(previous);
  if (answer != IDNO || seen != "Selfcheck: Continue?") return "the message box did not go through the hook";
  if (plat::DefaultButton(MB_YESNOCANCEL | MB_DEFBUTTON3) != IDCANCEL) return "wrong default button";
  int local = 1;
  if (!plat::IsReadable(&local, sizeof local) || plat::IsReadable(nullptr, 1)) return "the pointer probe is wrong";
  return {};
}

DWORD SelfcheckThread(void* param) { return *static_cast<DWORD*>(param) + 1; }

std::string CheckSync() {
  std::string name = "selfcheck-mutex-" + std::to_string(getpid());
  HANDLE m = CreateMutex(nullptr, TRUE, name.c_str());
  HANDLE again = OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str());
  std::string why;
  // The mutex is created owned, which counts as 1, and the wait through the second handle raises
  // that to 2. Two releases through either handle bring it to 0, and a third must fail because the
  // thread no longer owns it.
  if (!m || !again) why = Fail("named mutex not created and opened");
  else if (WaitForSingleObject(again, 0) != WAIT_OBJECT_0) why = "the owner could not take its mutex again";
  else if (!ReleaseMutex(m) || !ReleaseMutex(again) || ReleaseMutex(m)) why = "releases were not counted";
  HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE sem = CreateSemaphore(nullptr, 1, 2, nullptr);
  HANDLE both[] = {ev, sem};
  // The event is unset while the semaphore has one unit, so the wait must time out without taking
  // that unit. The next wait, after SetEvent, succeeds only if the unit is still there.
  if (why.empty() && WaitForMultipleObjects(2, both, TRUE, 20) != WAIT_TIMEOUT) why = "waiting for all did not time out";
  SetEvent(ev);
  if (why.empty() && WaitForMultipleObjects(2, both, TRUE, 1000) != WAIT_OBJECT_0) why = "waiting for all failed";
  DWORD start = 41, code = 0;
  // Created suspended, so a wait of 20 ms must time out; once resumed, the thread returns 41 + 1 =
  // 42 as its exit code.
  HANDLE thread = CreateThread(nullptr, 0, SelfcheckThread, &start, CREATE_SUSPENDED, nullptr);
  if (why.empty() && (!thread || WaitForSingleObject(thread, 20) != WAIT_TIMEOUT)) why = "a suspended thread ran";
  // The thread reads 'start': it is waited for whatever failed before.
  if (thread) ResumeThread(thread);
  const bool ended = thread && WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0;
  if (why.empty() && (!ended || !GetExitCodeThread(thread, &code) || code != 42))
    why = "the thread's exit code was " + std::to_string(code);
  for (HANDLE h : {m, again, ev, sem, thread})
    if (h) CloseHandle(h);
  return why;
}

bool WriteText(HANDLE h, const std::string& text) {
  DWORD put = 0;
  return WriteFile(h, text.data(), DWORD(text.size()), &put, nullptr) && put == text.size();
}

// One ReadFile; empty when it fails.
std::string ReadText(HANDLE h) {
  char buf[256];
  DWORD got = 0;
  return ReadFile(h, buf, sizeof buf, &got, nullptr) ? std::string(buf, got) : std::string();
}

std::string CheckAnonymousPipe() {
  HANDLE r = nullptr, w = nullptr;
  if (!CreatePipe(&r, &w, nullptr, 0)) return Fail("CreatePipe failed");
  std::string why;
  if (!WriteText(w, "ping")) why = Fail("writing the pipe failed");
  else if (ReadText(r) != "ping") why = "the pipe gave something else";
  // Closed before the last read: with the only write handle gone, ReadFile fails with
  // ERROR_BROKEN_PIPE instead of waiting for more data.
  CloseHandle(w);
  char c;
  DWORD got = 0;
  if (why.empty() && (ReadFile(r, &c, 1, &got, nullptr) || GetLastError() != ERROR_BROKEN_PIPE))
    why = "reading after the writer closed was not a broken pipe";
  CloseHandle(r);
  return why;
}

// Both client messages are written before either is read. A byte stream could give "firstsecond"
// to the first read; message mode must keep the boundary.
std::string ExchangeMessages(HANDLE server, HANDLE client) {
  if (!WriteText(client, "first") || !WriteText(client, "second")) return Fail("the client could not write");
  if (ReadText(server) != "first") return "the first message did not arrive whole and alone";
  if (ReadText(server) != "second") return "the second message did not arrive whole";
  if (!WriteText(server, "reply") || ReadText(client) != "reply") return "the reply did not come back";
  return {};
}

std::string CheckNamedPipe() {
  std::string name = "\\\\.\\pipe\\selfcheck-" + std::to_string(getpid());
  HANDLE server = CreateNamedPipe(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                  1, 4096, 4096, 0, nullptr);
  if (server == INVALID_HANDLE_VALUE) return Fail("CreateNamedPipe failed");
  // The client opens the pipe before the server calls ConnectNamedPipe, which then returns false
  // with ERROR_PIPE_CONNECTED, and that counts as connected. This order lets one thread play both
  // ends without blocking.
  HANDLE client = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  std::string why;
  if (client == INVALID_HANDLE_VALUE) why = Fail("the client could not open the pipe");
  else if (!ConnectNamedPipe(server, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) why = Fail("ConnectNamedPipe failed");
  else why = ExchangeMessages(server, client);
  if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
  CloseHandle(server);
  return why;
}

// What parent and child share, all named after one tag.
struct Shared {
  // Parent and child build the names from the same tag, so the child needs only the tag from its
  // command line to find everything. A change to a suffix here reaches both sides.
  explicit Shared(const std::string& tag)
      : event(tag + "-event"), semaphore(tag + "-sem"), memory(tag + "-mem"), message(tag + "-message"), title(tag),
        mailslot("\\\\.\\mailslot\\" + tag) {}
  std::string event, semaphore, memory, message, title, mailslot;
};
constexpr const char* kPeerClass = "QelSelfcheckPeer";
constexpr UINT kPeerPost = WM_USER + 3, kPeerSend = WM_USER + 4;

// What the published window saw from the child.
LPARAM g_peerPosted = 0;

LRESULT PeerWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // A value of 0 in g_peerPosted means that nothing has come yet, so the child has to post
    // something other than 0.
    case kPeerPost: g_peerPosted = lp; return 0;
    case kPeerSend: return LRESULT(wp + 1);
    default: return DefWindowProc(hwnd, msg, wp, lp);
  }
}

// The child's exit codes below kChildExitCode say where it stopped.
std::string ChildFailure(DWORD code) {
  static const char* const reasons[] = {
      "", "the child could not open the shared objects or find the window",
      "the child could not signal the event and semaphore", "the child got another message number",
      "the published window did not answer the child's SendMessage", "the child could not post to the window",
      "the child could not write to the mailslot",
  };
  // The table is indexed by RunChild's return values 1 to 6, so a new code there needs its text at
  // the same position here. Code 0 and codes past the table are given as numbers.
  if (code > 0 && code < std::size(reasons)) return reasons[code];
  return "the child's exit code was " + std::to_string(code);
}

// Handles messages until the child ends and its posted message is in.
void PumpUntilChildEnds(HANDLE child) {
  // The child blocks in SendMessageTimeout until this thread handles the message, so a plain wait
  // on the process handle would stall it.
  ULONGLONG until = GetTickCount64() + 30000;
  bool ended = false;
  // Both conditions count: the process may be seen to end before the message it posted last is
  // taken off the queue. Once true, ended stays true, even when a later wait returns for a
  // message.
  while (!(ended && g_peerPosted) && GetTickCount64() < until) {
    ended = MsgWaitForMultipleObjects(1, &child, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0 || ended;
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
}

std::string CheckChildResults(HANDLE child, HANDLE ev, HANDLE sem, const char* mem, HANDLE slot) {
  DWORD code = 0;
  // The exit code is looked at before the shared objects, because it names the step at which the
  // child stopped; the later checks would show only the consequences.
  if (WaitForSingleObject(child, 0) != WAIT_OBJECT_0) return "the child did not end";
  if (!plat::GetExitCode(child, &code) || code != kChildExitCode) return ChildFailure(code);
  if (WaitForSingleObject(ev, 0) != WAIT_OBJECT_0) return "the child did not set the named event";
  // The semaphore starts at 0 and the child releases 2, so two waits succeed and a third times
  // out.
  if (WaitForSingleObject(sem, 0) != WAIT_OBJECT_0 || WaitForSingleObject(sem, 0) != WAIT_OBJECT_0 ||
      WaitForSingleObject(sem, 0) != WAIT_TIMEOUT)
    return "the child did not release the named semaphore twice";
  if (std::strcmp(mem, "written by the child") != 0) return "the shared memory holds '" + std::string(mem) + "'";
  if (g_peerPosted != 5678) return "the child's posted message did not reach the published window";
  DWORD next = 0, count = 0;
  // "hello from the child" is 20 bytes without a terminator. Size and count are asked for before
  // ReadText takes the message out.
  if (!GetMailslotInfo(slot, nullptr, &next, &count, nullptr) || next != 20 || count != 1)
    return "the mailslot does not hold the child's one message of 20 bytes";
  if (ReadText(slot) != "hello from the child") return "the mailslot message is not the child's";
  return {};
}

std::string CheckSpawn() {
  std::string tag = "selfcheck-" + std::to_string(getpid());
  Shared names(tag);
  // Everything the child opens by name is made before the child is started. The event is
  // manual-reset, so it stays set until CheckChildResults looks at it.
  HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, names.event.c_str());
  HANDLE sem = CreateSemaphore(nullptr, 0, 5, names.semaphore.c_str());
  auto* mem = static_cast<char*>(MapSharedMemory(names.memory.c_str(), 4096, nullptr));
  HWND peer = plat::CreateHiddenWindow(kPeerClass, names.title, PeerWindowProc);
  HANDLE slot = CreateMailslot(names.mailslot.c_str(), 0, 0, nullptr);
  if (!ev || !sem || !mem || !peer || !plat::PublishWindow(peer) || slot == INVALID_HANDLE_VALUE)
    return Fail("the shared objects were not created");
  UINT msg = RegisterWindowMessage(names.message.c_str());
  // The message number goes along so that the child can check that the same name gives the same
  // number in another process.
  HANDLE child = plat::SpawnCommandLine(plat::JoinCommandLine({plat::ExecutablePath(), "--child", tag, std::to_string(msg)}));
  if (child) PumpUntilChildEnds(child);
  std::string why = child ? CheckChildResults(child, ev, sem, mem, slot) : Fail("the child did not start");
  for (HANDLE h : {child, ev, sem, slot})
    if (h) CloseHandle(h);
  UnmapSharedMemory(mem, 4096);
  DestroyWindow(peer);
  if (!why.empty()) return why;
  if (HANDLE none = plat::Spawn({"qel-no-such-program"})) {
    CloseHandle(none);
    return "a missing program started";
  }
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return Fail("a missing program was not 'file not found'");
  return {};
}

// The service side: running until the stop control.
SERVICE_STATUS_HANDLE g_serviceStatus = nullptr;
HANDLE g_serviceStop = nullptr;

void ReportService(DWORD state) {
  SERVICE_STATUS st{SERVICE_WIN32_OWN_PROCESS, state, state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0u, 0, 0, 0, 0};
  SetServiceStatus(g_serviceStatus, &st);
}

void ServiceHandler(DWORD control) {
  if (control == SERVICE_CONTROL_STOP) SetEvent(g_serviceStop);
}

void ServiceMain(DWORD, char** argv) {
  g_serviceStatus = RegisterServiceCtrlHandler(argv[0], ServiceHandler);
  if (!g_serviceStatus) return;
  ReportService(SERVICE_RUNNING);
  // Ends after a minute even without a stop control, so the service does not stay behind when the
  // checking side fails.
  WaitForSingleObject(g_serviceStop, 60000);
  ReportService(SERVICE_STOPPED);
}

int RunService(const char* name) {
  // Created before the dispatcher runs, since ServiceMain and ServiceHandler use it once the
  // service has started.
  g_serviceStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  const SERVICE_TABLE_ENTRY table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcher(table) ? 0 : 1;
}

DWORD ServiceStateWithin(SC_HANDLE svc, DWORD want, DWORD ms) {
  SERVICE_STATUS st{};
  // Polls every 10 ms until the wanted state, a failed query or the deadline. The caller gets the
  // last state read and has to compare it; 0 means that no query succeeded.
  for (ULONGLONG until = GetTickCount64() + ms; QueryServiceStatus(svc, &st) && st.dwCurrentState != want;) {
    if (GetTickCount64() >= until) break;
    Sleep(10);
  }
  return st.dwCurrentState;
}

std::string RunInstalledService(SC_HANDLE svc) {
  SERVICE_STATUS st{};
  if (!StartService(svc, 0, nullptr)) return Fail("StartService failed");
  if (DWORD state = ServiceStateWithin(svc, SERVICE_RUNNING, 30000); state != SERVICE_RUNNING)
    return "the service did not report running (state " + std::to_string(state) + ")";
  if (!ControlService(svc, SERVICE_CONTROL_STOP, &st)) return Fail("the stop control failed");
  if (DWORD state = ServiceStateWithin(svc, SERVICE_STOPPED, 30000); state != SERVICE_STOPPED)
    return "the service did not stop (state " + std::to_string(state) + ")";
  return {};
}

std::string CheckService() {
  // Set before the first service call, so that the fake manager answers and not a real one.
  setenv("QEL_SERVICE_MANAGER", "fake", 1);
  SC_HANDLE scm = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!scm) return Fail("OpenSCManager failed");
  std::string name = "QelSelfcheck" + std::to_string(getpid());
  std::string binary = plat::JoinCommandLine({plat::ExecutablePath(), "--service", name});
  SC_HANDLE svc = CreateService(scm, name.c_str(), "QEL selfcheck service", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr,
                                nullptr, nullptr);
  std::string why = svc ? RunInstalledService(svc) : Fail("CreateService failed");
  // Tried even when the run failed, so that no service is left installed; its own failure is
  // reported only when there is no earlier one.
  if (svc && !DeleteService(svc) && why.empty()) why = Fail("DeleteService failed");
  // The handle is closed before the reopening test, because Windows removes a service marked for
  // deletion only when its last handle is closed.
  if (svc) CloseServiceHandle(svc);
  if (why.empty() && OpenService(scm, name.c_str(), SERVICE_QUERY_STATUS)) why = "the deleted service still opens";
  CloseServiceHandle(scm);
  return why;
}

std::string CheckLibrary() {
  // Two spellings of the Windows name must lead to the same loaded module, whose file is
  // libplatform.so. The functions have C++ linkage here, so GetProcAddress is asked for the
  // mangled name: _Z, the length 12, GetTickCount, and v for no parameters.
  HMODULE lib = LoadLibrary("PLATFORM.DLL");
  if (!lib) return Fail("LoadLibrary(\"PLATFORM.DLL\") failed");
  std::string why;
  char path[MAX_PATH] = {};
  GetModuleFileName(lib, path, sizeof path);
  // The loader gives the copy this program already runs with.
  if (GetModuleHandle("platform.dll") != lib) why = "GetModuleHandle gave another module";
  else if (!std::string(path).ends_with("/libplatform.so")) why = std::string("module file is '") + path + "'";
  else if (reinterpret_cast<void*>(GetProcAddress(lib, "_Z12GetTickCountv")) != reinterpret_cast<void*>(&GetTickCount))
    why = "GetProcAddress did not find GetTickCount";
  FreeLibrary(lib);
  return why;
}

// The child's side: use what the parent made; exit 7 only when everything
// was there and the parent's window answered.
int RunChild(const std::string& tag, UINT parentMessage) {
  Shared names(tag);
  HANDLE ev = OpenEvent(EVENT_ALL_ACCESS, FALSE, names.event.c_str());
  HANDLE sem = OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, names.semaphore.c_str());
  // Starts as true, so the memory counts as the parent's only when the call says that it already
  // existed; a block made here would mean that the two sides do not share it.
  bool created = true;
  auto* mem = static_cast<char*>(MapSharedMemory(names.memory.c_str(), 4096, &created));
  HWND peer = FindWindow(kPeerClass, names.title.c_str());
  if (!ev || !sem || !mem || created || !peer) return 1;
  std::strcpy(mem, "written by the child");
  UnmapSharedMemory(mem, 4096);
  if (!ReleaseSemaphore(sem, 2, nullptr) || !SetEvent(ev)) return 2;
  if (RegisterWindowMessage(names.message.c_str()) != parentMessage) return 3;
  std::uintptr_t answer = 0;
  // The parent's PeerWindowProc adds 1, so 41 comes back as 42. The parent has to be pumping
  // messages for the answer to arrive.
  if (!SendMessageTimeout(peer, kPeerSend, 41, 0, SMTO_NORMAL, 10000, &answer) || answer != 42) return 4;
  HANDLE slot = CreateFile(names.mailslot.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  bool written = slot != INVALID_HANDLE_VALUE && WriteText(slot, "hello from the child");
  if (slot != INVALID_HANDLE_VALUE) CloseHandle(slot);
  if (!written) return 6;
  // Posted last, after the mailslot write: the parent stops pumping once this message is in and
  // the child has ended, so the other results are in place by then.
  return PostMessage(peer, kPeerPost, 0, 5678) ? kChildExitCode : 5;
}

// A fresh Windows and runtime directory, removed at the end.
class Scratch {
 public:
  // When mkdtemp fails, root_ stays empty, Ready answers false and the environment is left as it
  // was.
  Scratch() {
    char tmpl[] = "/tmp/qel-selfcheck-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    root_ = tmpl;
    std::filesystem::create_directories(root_ + "/windows");
    std::filesystem::create_directories(root_ + "/run");
    std::filesystem::permissions(root_ + "/run", std::filesystem::perms::owner_all);
    // The variables are set before any check runs and are inherited by the processes started from
    // here, which must use the same directories to meet the parent.
    setenv("QEL_WINDIR", (root_ + "/windows").c_str(), 1);
    setenv("QEL_RUNDIR", (root_ + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    unsetenv("QEL_ANSI_CP");   // the checks expect the default code page
  }
  ~Scratch() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  bool Ready() const { return !root_.empty(); }

 private:
  std::string root_;
};

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  // The child and service modes return before Scratch is made: they work in the directories of the
  // process that started them, found through the environment, and must not make or remove any.
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return RunChild(argv[2], UINT(std::atoi(argv[3])));
  if (argc == 3 && std::strcmp(argv[1], "--service") == 0) return RunService(argv[2]);
  Scratch scratch;
  if (!scratch.Ready()) {
    std::fprintf(stderr, "platform-selfcheck: cannot make a temporary directory\n");
    return 2;
  }
  const std::pair<const char*, std::string (*)()> checks[] = {
      {"text conversion (UTF-8, UTF-16, ANSI) and formatting", CheckText},
      {"path resolution", CheckPaths},
      {"INI file round trip", CheckIni},
      {"registry values", CheckRegistry},
      {"window: posted and sent messages, timer", CheckWindow},
      {"registered window messages and global atoms", CheckAtoms},
      {"named mutex recursion, waiting for all of several objects, threads", CheckSync},
      {"anonymous pipe and broken pipe", CheckAnonymousPipe},
      {"named pipe in message mode", CheckNamedPipe},
      {"child process: named objects, shared memory, message number, published window, mailslot", CheckSpawn},
      {"service installed, started, stopped and removed (fake manager)", CheckService},
      {"message-box hook and pointer probe", CheckDebug},
      {"LoadLibrary by Windows module name", CheckLibrary},
  };
  int failed = 0;
  for (const auto& [what, check] : checks) {
    // An empty string means that the check passed; a failure does not stop the checks after it.
    std::string why = check();
    if (why.empty()) {
      std::printf("ok  %s\n", what);
    } else {
      std::printf("FAIL %s: %s\n", what, why.c_str());
      ++failed;
    }
  }
  std::printf("%d of %zu checks passed\n", int(std::size(checks)) - failed, std::size(checks));
  return failed == 0 ? 0 : 1;
}
