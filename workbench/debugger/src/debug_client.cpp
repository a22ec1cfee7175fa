/*
 * Runs the debugger server as a child process and turns each debugger call into one request and
 * one reply over a socket pair. Create spawns the server and waits for its greeting; the wrappers
 * then pack their arguments and go through Call, which sends, waits and compares the reply with
 * the request. A reply is matched only by order and method, so calls must not overlap. A broken
 * exchange marks the connection lost until Release closes the socket and collects the process. The
 * free functions share the one client that DebugClient returns.
 */
#include "debugger/debug_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "debugwire/channel.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"

namespace {

using dbgwire::Method;
using dbgwire::Text;
using dbgwire::TextList;
using dbgwire::Value;

// Milliseconds: 30 seconds for an ordinary reply, 60 for DebuggerStop; the second also bounds the
// wait for the process to exit in EndProcess.
constexpr int kCallMs = 30000, kStopMs = 60000;
// After the connection ends the server stops its runtime; one that has not
// ended after the stop's time is ended here.
constexpr DWORD kKillExitCode = 9;

// A null pointer becomes a Text without a value, which stays distinct from a Text holding an empty
// string.
Text TextOf(const char16_t* s) { return s ? Text{s} : Text{}; }

// Keeps everything up to the last slash: /opt/bin/workbench gives /opt/bin/debugsvr. Without a
// slash, npos + 1 wraps to 0 and the bare name is left.
std::string ServerBesideProgram() {
  std::string exe = plat::ExecutablePath();
  return exe.substr(0, exe.rfind('/') + 1) + "debugsvr";
}

// The server cannot show its own start failure: it has no window.
void ShowServerFailure(const dbgwire::Reply& hello) {
  // The box needs a reply with an out value, of the text kind, present and not empty; anything
  // else fails without a word.
  const auto* text = hello.out ? std::get_if<dbgwire::Text>(&*hello.out) : nullptr;
  if (text && *text && !(*text)->empty())
    MessageBox(0, plat::U16ToUtf8(**text).c_str(), "QEL Debuffer Server", MB_OK | MB_ICONERROR);
}

}  // namespace

CDebugClient::CDebugClient() : program_(ServerBesideProgram()), callMs_(kCallMs), stopMs_(kStopMs) {}

// May block, since Release waits up to stopMs_ for the server to exit before killing it.
CDebugClient::~CDebugClient() { Release(); }

void CDebugClient::SetTimeouts(int callMs, int stopMs) {
  callMs_ = callMs;
  stopMs_ = stopMs;
}

bool CDebugClient::Create() {
  if (Exists()) return false;
  int ends[2];
  if (!dbgwire::MakeChannel(ends)) return false;
  plat::SpawnOptions opt;
  opt.passFds = {ends[1]};
  // Nothing of the workbench's terminal: the runtime and the phone its line
  // starts take no input from it, and what they write goes to the output file.
  opt.stdinFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (!output_.empty())
    opt.stdoutFd = opt.stderrFd = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  process_ = plat::Spawn({program_}, opt);
  // The workbench must drop its copy of the server's end, or the socket would stay open after the
  // server died and never show a hang-up. stderrFd is the same descriptor as stdoutFd, so it is
  // not listed.
  for (int fd : {ends[1], opt.stdinFd, opt.stdoutFd})
    if (fd >= 0) close(fd);
  sock_ = ends[0];
  lost_ = false;
  // sock_ is already set, so Release closes this end; with no process there is nothing to wait
  // for.
  if (!process_) {
    Release();
    return false;
  }
  // The server speaks first, with a reply naming Create. A closed socket, a wait longer than
  // callMs_ or bytes that do not decode all leave hello empty.
  std::vector<std::uint8_t> bytes;
  std::optional<dbgwire::Reply> hello;
  if (dbgwire::ReceiveMessage(sock_, bytes, callMs_) == dbgwire::Received::Message)
    hello = dbgwire::DecodeReply(bytes);
  if (!hello || hello->method != Method::Create || hello->result != dbg::kDbgOk) {
    // Release comes before the message box, so no server process lingers while the box is open;
    // hello is a local and outlives the connection.
    Release();
    if (hello && hello->method == Method::Create) ShowServerFailure(*hello);
    return false;
  }
  return true;
}

int CDebugClient::ServerProcessId() const { return process_ ? plat::ProcessId(static_cast<HANDLE>(process_)) : -1; }

// The socket closes first because that is what tells the server to end; waiting first would run
// into the timeout. A repeated call does nothing more, as both the socket and the process are
// checked.
void CDebugClient::Release() {
  if (sock_ >= 0) close(sock_);
  sock_ = -1;
  lost_ = false;
  EndProcess();
}

void CDebugClient::EndProcess() {
  if (!process_) return;
  HANDLE h = static_cast<HANDLE>(process_);
  // The second wait has no limit: it lets the killed process finish before its handle is closed.
  if (WaitForSingleObject(h, static_cast<DWORD>(stopMs_)) != WAIT_OBJECT_0) {
    plat::TerminateProcessHandle(h, kKillExitCode);
    WaitForSingleObject(h, INFINITE);
  }
  CloseHandle(h);
  process_ = nullptr;
}

// Leaves sock_ open, so Exists still answers true and the owner must still call Release; only Call
// refuses from here on.
std::int32_t CDebugClient::Lost() {
  lost_ = true;
  return dbg::kDbgCallFailed;
}

std::int32_t CDebugClient::Call(Method method, std::vector<Value> args, std::optional<Value>* out, int passFd) {
  if (!Exists()) return dbg::kDbgNoServer;
  // A late answer to the failed call may still arrive, and would be taken for the answer to the
  // next one.
  if (lost_) return dbg::kDbgCallFailed;
  std::vector<std::uint8_t> bytes;
  // Nothing has been sent yet, so arguments that cannot be encoded leave the connection usable.
  if (!dbgwire::Encode(dbgwire::Request{method, std::move(args)}, bytes)) return dbg::kDbgBadArgs;
  if (!dbgwire::SendMessage(sock_, bytes, passFd)) return Lost();
  int wait = method == Method::DebuggerStop ? stopMs_ : callMs_;
  if (dbgwire::ReceiveMessage(sock_, bytes, wait) != dbgwire::Received::Message) return Lost();
  auto reply = dbgwire::DecodeReply(bytes);
  if (!reply || reply->method != method) return Lost();
  // Set whatever the result code is, and emptied when the reply carries no value; the earlier
  // returns leave it untouched.
  if (out) *out = std::move(reply->out);
  return reply->result;
}

std::int32_t CDebugClient::GetTaskInfo() { return Call(Method::GetTaskInfo, {}); }

std::int32_t CDebugClient::StartTask(const char16_t* name, const std::vector<std::u16string>& args) {
  return Call(Method::StartTask, {TextOf(name), args.empty() ? TextList{} : TextList{args}});
}

std::int32_t CDebugClient::ClearAllBreakpoints() { return Call(Method::ClearAllBreakpoints, {}); }
std::int32_t CDebugClient::BreakAllTasks() { return Call(Method::BreakAllTasks, {}); }
std::int32_t CDebugClient::GetNrTasks() { return Call(Method::GetNrTasks, {}); }
std::int32_t CDebugClient::GetTaskState(std::int32_t task) { return Call(Method::GetTaskState, {task}); }

// Built on first use; at normal program exit its destructor ends a server that is still there.
CDebugClient& DebugClient() {
  static CDebugClient client;
  return client;
}

namespace {

std::int32_t OnTask(Method m, std::int32_t task) { return DebugClient().Call(m, {task}); }

std::int32_t WithSpec(Method m, const dbg::BreakpointSpec* s) {
  if (!s) return dbg::kDbgNullArgument;
  return DebugClient().Call(m, {s->type, s->task, s->offset, s->var});
}

// Writes the buffer whenever the reply carries a text, whatever the result code. At most
// kValueBufferUnits - 1 units are copied, so a longer text is cut and the terminator still fits.
std::int32_t ValueCall(Method m, std::vector<Value> args, char16_t* buffer) {
  if (!buffer) return dbg::kDbgNullArgument;
  std::optional<Value> out;
  std::int32_t r = DebugClient().Call(m, std::move(args), &out);
  if (const Text* text = out ? std::get_if<Text>(&*out) : nullptr; text && *text) {
    std::size_t n = std::min((*text)->size(), dbg::kValueBufferUnits - 1);
    std::copy_n((*text)->data(), n, buffer);
    buffer[n] = 0;
  }
  return r;
}

}  // namespace

bool DebugCreateServer() { return DebugClient().Create(); }

std::int32_t DebugStartRuntime(const char16_t* settingsFile) {
  if (!settingsFile) return dbg::kDbgNullArgument;
  return DebugClient().Call(Method::StartPymThread, {TextOf(settingsFile)});
}

// pipeWriteFd travels beside the encoded arguments and stays open here; closing it is the caller's
// part. maxMsgBytes is written only when the reply has a value.
std::int32_t DebugStart(const char16_t* currentDir, std::int32_t processId, int pipeWriteFd,
                        std::int32_t* maxMsgBytes) {
  if (!maxMsgBytes) return dbg::kDbgNullArgument;
  std::optional<Value> out;
  std::int32_t r = DebugClient().Call(Method::DebuggerStart, {TextOf(currentDir), processId}, &out, pipeWriteFd);
  if (out) *maxMsgBytes = std::get<std::int32_t>(*out);
  return r;
}

// Release runs whatever the server answered, so no connection is left afterwards. With the default
// times this can block for about 120 seconds: 60 for the reply and 60 more for the process to
// exit.
std::int32_t DebugStop() {
  if (!DebugClient().Exists()) return dbg::kDbgNoServer;
  std::int32_t r = DebugClient().Call(Method::DebuggerStop, {});
  DebugClient().Release();
  return r;
}

// A count below 1 sends a list without a value and does not look at args. A null entry becomes an
// empty string so that later arguments keep their places: "a", null, "b" goes out as "a", "", "b".
std::int32_t DebugLoadTask(const char16_t* name, std::int32_t count, const char16_t* const* args, bool paused) {
  TextList list;
  if (count >= 1) {
    if (!args) return dbg::kDbgNullArgument;
    list.emplace();
    for (std::int32_t i = 0; i < count; ++i) list->emplace_back(args[i] ? args[i] : u"");
  }
  return DebugClient().Call(Method::LoadTask, {TextOf(name), std::move(list), std::int32_t{paused}});
}

std::int32_t DebugSetBreakpoint(const dbg::BreakpointSpec* spec) { return WithSpec(Method::SetBreakPoint, spec); }
std::int32_t DebugClearBreakpoint(const dbg::BreakpointSpec* spec) { return WithSpec(Method::ClearBreakPoint, spec); }
std::int32_t DebugResumeTask(std::int32_t task) { return OnTask(Method::ResumeTask, task); }
std::int32_t DebugStepNext(std::int32_t task) { return OnTask(Method::StepNext, task); }
std::int32_t DebugStepInto(std::int32_t task) { return OnTask(Method::StepInto, task); }
std::int32_t DebugStepOut(std::int32_t task) { return OnTask(Method::StepOut, task); }
std::int32_t DebugBreakTask(std::int32_t task) { return OnTask(Method::BreakTask, task); }
std::int32_t DebugGetStack(std::int32_t task) { return OnTask(Method::GetStack, task); }
std::int32_t DebugKillTask(std::int32_t task) { return OnTask(Method::KillTask, task); }
std::int32_t DebugRestartTask(std::int32_t task) { return OnTask(Method::RestartTask, task); }

std::int32_t DebugSetOption(std::int32_t option, std::int32_t value) {
  return DebugClient().Call(Method::SetOption, {option, value});
}

std::int32_t DebugGetOption(std::int32_t option, std::int32_t* value) {
  if (!value) return dbg::kDbgNullArgument;
  std::optional<Value> out;
  std::int32_t r = DebugClient().Call(Method::GetOption, {option}, &out);
  if (out) *value = std::get<std::int32_t>(*out);
  return r;
}

std::int32_t DebugGetVarValue(std::int32_t task, std::int32_t var, char16_t* buffer) {
  return ValueCall(Method::GetVarValue, {task, var}, buffer);
}

std::int32_t DebugGetArrayValue(std::int32_t task, std::int32_t array, std::int32_t element, char16_t* buffer) {
  return ValueCall(Method::GetArrayValue, {task, array, element}, buffer);
}
