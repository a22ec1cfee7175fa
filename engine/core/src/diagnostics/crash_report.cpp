// Crash report EXCEPT.RPT, the call chain in the log, the fatal internal
// error and R4 event names.
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/log.h"
#include "engine/start.h"
#include "engine/trace.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "platform/text.h"

namespace {

// Cleared only by mode 2; report then ends the process itself instead of raising the signal again.
bool g_go_on = true;
// Looked up once at installation, so the handler only has to print it.
std::string g_host_path;
// The engine thread's signal stack before the handler's own took its place.
stack_t g_thread_stack{};
bool g_stack_set = false;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

struct CodeName {
  int sig;
  unsigned code;
  const char* name;
};
const CodeName kCodes[] = {{SIGSEGV, 0xC0000005u, "ACCESS_VIOLATION"},
                           {SIGBUS, 0x80000002u, "DATATYPE_MISALIGNMENT"},
                           {SIGFPE, 0xC0000094u, "INT_DIVIDE_BY_ZERO"},
                           {SIGILL, 0xC000001Du, "ILLEGAL_INSTRUCTION"}};

// One stack-trace entry: the module holding the address and the address.
void frame_text(char* out, std::size_t size, void* addr) {
  Dl_info info{};
  if (dladdr(addr, &info) && info.dli_fname) {
    // The last number is the offset from the module's load address, which stays the same wherever
    // the module is loaded: address 0x5010 in a module based at 0x5000 ends in 0x1:0x10.
    std::snprintf(out, size, "Module %s\nFunction(0x0, 0x0, 0x0...), Addr 0x%lx, 0x1:0x%lx\n", info.dli_fname,
                  reinterpret_cast<unsigned long>(addr),
                  static_cast<unsigned long>(static_cast<char*>(addr) - static_cast<char*>(info.dli_fbase)));
  } else {
    std::snprintf(out, size, "GetLogicalAddress(0x%lx)=FALSE\nModule ?\n", reinterpret_cast<unsigned long>(addr));
  }
}

// On processors other than x86-64 only the heading is written.
void write_registers(std::FILE* f, const ucontext_t* uc) {
  std::fprintf(f, "\nRegisters:\n");
#if defined(__x86_64__)
  const greg_t* r = uc->uc_mcontext.gregs;
  std::fprintf(f, "RAX:%016llX\nRBX:%016llX\nRCX:%016llX\nRDX:%016llX\nRSI:%016llX\nRDI:%016llX\n",
               (unsigned long long)r[REG_RAX], (unsigned long long)r[REG_RBX],
               (unsigned long long)r[REG_RCX], (unsigned long long)r[REG_RDX],
               (unsigned long long)r[REG_RSI], (unsigned long long)r[REG_RDI]);
  std::fprintf(f, "RIP:%016llX\nRSP:%016llX  RBP:%016llX\nFlags:%08llX\n",
               (unsigned long long)r[REG_RIP], (unsigned long long)r[REG_RSP],
               (unsigned long long)r[REG_RBP], (unsigned long long)r[REG_EFL]);
#else
  (void)uc;
#endif
}

// Runs on the alternate stack. SA_RESETHAND has already restored the default action for this
// signal, so the same fault inside the handler ends the process instead of entering it again.
void report(int sig, siginfo_t* info, void* ctx) {
  std::FILE* f = std::fopen("EXCEPT.RPT", "a");
  if (f) {
    // Unbuffered, so what has been printed is already in the file if a later step faults.
    std::setvbuf(f, nullptr, _IONBF, 0);
    timeval tv{};
    gettimeofday(&tv, nullptr);
    char when[32];
    std::tm tm{};
    localtime_r(&tv.tv_sec, &tm);
    std::strftime(when, sizeof when, "%a %b %d %H:%M:%S", &tm);
    std::fprintf(f, "%s\nEXCEPTION report generated %.19s.%hu %d\n", build_banner().c_str(), when,
                 static_cast<unsigned short>(tv.tv_usec / 1000), tm.tm_year + 1900);
    std::fprintf(f, "\nEXCEPTION report generated for %s\n", g_host_path.c_str());
    for (const CodeName& c : kCodes)
      if (c.sig == sig) std::fprintf(f, "Exception code: %08X %s\n", c.code, c.name);
    std::fprintf(f, "Fault address:  %016lX\n", reinterpret_cast<unsigned long>(info->si_addr));
    write_registers(f, static_cast<ucontext_t*>(ctx));
    std::fprintf(f, "Stack trace:\n");
    void* frames[22];
    int n = backtrace(frames, 22);
    char entry[1200];
    // Frame 0 is this handler, so at most 21 of the 22 addresses are printed.
    for (int i = 1; i < n; ++i) {
      frame_text(entry, sizeof entry, frames[i]);
      std::fputs(entry, f);
    }
    std::fprintf(f, "\n");
    std::fclose(f);
  }
  log_flush_all();
  // _exit skips exit handlers and static destructors, which could touch the state that just
  // failed. The log therefore has to be flushed before this line.
  if (!g_go_on) _exit(3);
  // The signal is blocked while its handler runs, so the raised one stays pending until the return
  // and then meets the default action, which ends the process with the original signal.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

// Mode 1 installs nothing, mode 2 exits with status 3 after the report, and other values let the
// signal end the process. Signal actions hold for the whole process but the alternate stack only
// for the calling thread, so this belongs on the engine thread.
void install_crash_handler(int mode) {
  if (mode == 1) return;
  g_go_on = mode != 2;
  g_host_path = plat::ExecutablePath();
  // A stack overflow leaves no room for a handler on the normal stack. The replacement is static
  // because it must outlive this call.
  static char altstack[1 << 16];
  stack_t ss{};
  ss.ss_sp = altstack;
  ss.ss_size = sizeof altstack;
  sigaltstack(&ss, &g_thread_stack);
  g_stack_set = true;
  struct sigaction sa{};
  sa.sa_sigaction = report;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaction(s, &sa, nullptr);
}

// Has to run on the thread that installed the handler, because sigaltstack acts on the caller. The
// flag turns a second call, or one without an installation, into nothing.
void restore_signal_stack() {
  if (g_stack_set) sigaltstack(&g_thread_stack, nullptr);
  g_stack_set = false;
}

// Frame 0 is this function: the chain starts at its caller.
[[gnu::noinline]] void log_call_chain() {
  void* frames[22];
  int n = backtrace(frames, 22);
  log_printf("Stack trace:\n");
  char entry[1200];
  for (int i = 1; i < n; ++i) {
    frame_text(entry, sizeof entry, frames[i]);
    // The entry is passed as an argument, not as the format, because a module path may contain a
    // percent sign.
    log_printf("%s", entry);
  }
}

// Formats the text first, then counts the error, shows the box and hands the same text to
// engine_exit with code 9.
void raise_error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = plat::PrintfV(fmt, ap);
  va_end(ap);
  error_count_add();
  message_box(text, 0x10);
  engine_exit(9, text.c_str());
}

const char* sc_event_name(int code) {
  static const char* const kNames[] = {
      "Max digits", "Term digit", "Aborted", "OS error", "Max bytes", "Hardware failure", "Max secs",
      "Offhook done", "Dial done", "Max silence", "End of file", "Loop drop term", "Disk full",
      "Onhook done", nullptr, nullptr, "AMX hangup term", "Call progress done", "Battery reversal",
      "Loop drop trans", "Rings", "Silence off", "Silence on", "AMX connect", "AMX hangup", "Loop on",
      "AMX rings done", "AMX connect term", "Masked digit", "Interdigit time-out", "Max non-silence",
      "EMS buffer full", "EMS buffer empty", "EMS error", "EMS buffer low", "EMS buffer high",
      "Parameter updated", "Wink done", "Wink received", "Digit received", "Tone on", "Tone off",
      "Invalid RWB", "Tone on term", "Tone off term", "Call progress error", "Tone template error",
      "Tone done"};
  // Codes start at 1 and the table at 0, so code 1 gives "Max digits" and 48 gives "Tone done".
  // Codes 15 and 16 have null entries and fall through to the unknown text.
  if (code >= 1 && code <= 48 && kNames[code - 1]) return kNames[code - 1];
  return "[Unknown event code]";
}
