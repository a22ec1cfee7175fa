// A phonesim process of the test's own, driven through its standard input,
// its output lines kept in a file. All phone tests of one test program share
// one runtime directory of their own: the phone and the trunk find each
// other's windows there and nowhere else, so phones of other programs (or a
// user's) are never seen, and the program's window endpoint, bound where it
// first published a window, stays reachable from every phone it starts.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/process.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "velim/simphone.h"

namespace simtest {

inline const char* ProgramRunDir() {
  static char dir[] = "/tmp/qel_phone_run_XXXXXX";
  static const bool made = [] {
    if (!mkdtemp(dir)) return false;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return true;
  }();
  return made ? dir : "";
}

inline void UseProgramRunDir() { setenv("QEL_RUNDIR", ProgramRunDir(), 1); }

inline std::string PhoneSimPath() { return std::string(std::getenv("QEL_BUILD_DIR")) + "/bin/phonesim"; }

class PhoneProcess {
 public:
  ~PhoneProcess() { Stop(); }

  // Starts the phone and waits until its window can be found.
  bool Start(const std::string& outputFile, const std::function<bool(const std::function<bool()>&)>& pump) {
    m_sOutput = outputFile;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    plat::SpawnOptions opt;
    opt.stdinFd = fds[0];
    opt.stdoutFd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_hProcess = plat::Spawn({PhoneSimPath()}, opt);
    close(fds[0]);
    close(opt.stdoutFd);
    m_iIn = fds[1];
    return m_hProcess && pump([] { return FindWindow(kSimPhoneWindowClass, nullptr) != 0; });
  }

  bool Send(const std::string& line) {
    const std::string l = line + "\n";
    return write(m_iIn, l.data(), l.size()) == static_cast<ssize_t>(l.size());
  }

  std::string Output() const {
    std::ifstream in(m_sOutput);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Ends the phone (end of its input) and waits for it; its exit code.
  DWORD Stop() {
    DWORD code = 1;
    if (m_iIn >= 0) close(m_iIn);
    m_iIn = -1;
    if (!m_hProcess) return code;
    if (WaitForSingleObject(m_hProcess, 10000) == WAIT_OBJECT_0) plat::GetExitCode(m_hProcess, &code);
    CloseHandle(m_hProcess);
    m_hProcess = nullptr;
    return code;
  }

  HANDLE Process() const { return m_hProcess; }

 private:
  std::string m_sOutput;
  HANDLE m_hProcess = nullptr;
  int m_iIn = -1;
};

}  // namespace simtest
