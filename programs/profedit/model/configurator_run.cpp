/*
 * Starts the configurator as a child process and reads back what it prints through the progress
 * file. CConfiguratorRun holds the process handle from Start until its destructor, while
 * ReadNewProgressLines works from the file alone and can be called between Running checks. Start
 * empties that file, so a new run's line count must begin at 0.
 */
#include "configurator_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "error_text.h"
#include "file_helpers.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "profile_files.h"

namespace profedit {
namespace {

constexpr const char kNoInput[] = "/dev/null";

// Closes a descriptor when the start is over; the child keeps its copies.
struct Descriptor {
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

}  // namespace

CConfiguratorRun::~CConfiguratorRun() {
  // Closes the handle only; this neither waits for the program nor stops it.
  if (m_process) CloseHandle(m_process);
}

bool CConfiguratorRun::Start(const std::string& programDir, const std::vector<std::string>& args) {
  m_programPath = plat::JoinPath(programDir, kConfiguratorName);
  m_commandLine = kConfiguratorName;
  // This joined text serves the messages only. The program gets its arguments as a vector, so one
  // with a blank in it stays whole.
  for (const std::string& a : args) m_commandLine += " " + a;
  Descriptor progress(::open(kProgressFile, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (progress.fd < 0)
    return ShowError(Printf("Unable to create temp file '%s' for '%s %s'. %s", kProgressFile, m_programPath.c_str(),
                            m_commandLine.c_str(), SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
  // A failed delete is shown but does not stop the start.
  DeleteProfileFile(kErrorLog);
  Descriptor input(::open(kNoInput, O_RDONLY | O_CLOEXEC));
  plat::SpawnOptions options;
  options.stdinFd = input.fd;
  // Output and errors share one descriptor and so one file position, which keeps them from
  // overwriting each other.
  options.stdoutFd = progress.fd;
  options.stderrFd = progress.fd;
  std::vector<std::string> argv{m_programPath};
  argv.insert(argv.end(), args.begin(), args.end());
  m_process = plat::Spawn(argv, options);
  if (!m_process)
    return ShowError(Printf("Unable to execute '%s %s'. %s", m_programPath.c_str(), m_commandLine.c_str(),
                            LastErrorText().c_str()));
  return true;
}

bool CConfiguratorRun::Running() const {
  // A timeout of 0 polls without blocking. Before a successful Start the answer is false.
  return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

// Fills m_exitCode; before this call ExitCode() still gives kStillActive.
bool CConfiguratorRun::Wait() {
  if (!m_process) return false;
  if (WaitForSingleObject(m_process, INFINITE) != WAIT_OBJECT_0) return false;
  return plat::GetExitCode(m_process, &m_exitCode);
}

// Reads the file from its start each time and skips the lines already shown. With "a\nb\nc" and
// 'shown' at 1, a running program yields b and moves 'shown' to 2; once it has ended, the next
// call yields c.
std::vector<std::string> ReadNewProgressLines(std::size_t& shown, bool ended) {
  std::vector<std::string> lines;
  std::ifstream in(kProgressFile, std::ios::binary);
  std::string line;
  std::size_t index = 0;
  // While the run goes on only whole lines: one still being written shows
  // once it is ended.
  while (std::getline(in, line) && (ended || !in.eof())) {
    if (index++ < shown) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  shown += lines.size();
  return lines;
}

}  // namespace profedit
