// Publishing windows to other processes of the user and finding theirs.
#include "platform/error.h"
#include "platform/fdio.h"
#include "platform/path.h"
#include "window_class.h"
#include "window_remote.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

namespace plat::detail {
namespace {

std::string PublicationPath(HWND hwnd) {
  char name[32];
  std::snprintf(name, sizeof name, "w%016llx", static_cast<unsigned long long>(hwnd));
  const std::string dir = WindowsRunDir();
  return dir.empty() ? dir : JoinPath(dir, name);
}

bool ProcessAlive(int pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// A window lives as long as its process's endpoint: a killed process that
// is not yet reaped still answers kill(), and a process that took the id of
// an ended one has not published that one's windows.
bool PublisherGone(int pid) { return !ProcessAlive(pid) || EndpointGone(pid); }

bool ReadPublication(const std::string& path, std::string* cls, std::string* title) {
  std::ifstream f(path, std::ios::binary);
  if (!f || !std::getline(f, *cls)) return false;
  std::ostringstream rest;
  rest << f.rdbuf();
  *title = rest.str();
  if (!title->empty() && title->back() == '\n') title->pop_back();
  return true;
}

}  // namespace

std::string WindowsRunDir() {
  std::string dir = RuntimePath("windows");
  if (!dir.empty()) ::mkdir(dir.c_str(), 0700);
  return dir;
}

namespace {

// Ranges of messages that no window of the process takes from another: those
// that carry pointers, and those that end the window or its thread's loop
// (another process asks a window to stop with the window's own commands).
struct PointerRanges {
  std::mutex m;
  std::vector<std::pair<UINT, UINT>> ranges{{WM_CREATE, WM_DESTROY}, {WM_CLOSE, WM_CLOSE}, {WM_QUIT, WM_QUIT},
                                            {WM_COPYDATA, WM_COPYDATA}, {WM_TIMER, WM_TIMER}};
};

PointerRanges& Ranges() {
  static auto* r = new PointerRanges;   // marked during static initialisation, used until the end
  return *r;
}

bool MarkedForProcess(UINT msg) {
  auto& r = Ranges();
  std::lock_guard lock(r.m);
  return std::any_of(r.ranges.begin(), r.ranges.end(),
                     [msg](const auto& range) { return msg >= range.first && msg <= range.second; });
}

}  // namespace

bool AcceptsFromOutside(WindowRecord& rec, UINT msg) {
  if (!rec.published.load() || MarkedForProcess(msg)) return false;
  std::lock_guard lock(rec.m);
  return std::find(rec.pointerMessages.begin(), rec.pointerMessages.end(), msg) ==
         rec.pointerMessages.end();
}

bool WritePublication(WindowRecord& rec) {
  std::string title;
  {
    std::lock_guard lock(rec.m);
    title = rec.title;
  }
  const std::string path = PublicationPath(rec.id);
  if (path.empty()) return false;
  const std::string tmp = path + ".new";
  const std::string text = rec.className + '\n' + title + '\n';
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteFull(fd, text.data(), text.size()) == long(text.size());
  ok = ::close(fd) == 0 && ok;
  return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

void RemovePublication(HWND hwnd) { ::unlink(PublicationPath(hwnd).c_str()); }

void RemoveFilesOfEndedProcesses() {
  const std::string dir = WindowsRunDir();
  DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    unsigned long long id = 0;
    int pid = 0;
    char tail = 0;
    bool ended = false;
    // An endpoint is left to a live process with its id, which may be binding it.
    if (std::sscanf(e->d_name, "w%16llx%c", &id, &tail) == 1) ended = PublisherGone(int(id >> 32));
    else if (std::sscanf(e->d_name, "p%d%c", &pid, &tail) == 1) ended = !ProcessAlive(pid);
    if (ended) ::unlink(JoinPath(dir, e->d_name).c_str());
  }
  ::closedir(d);
}

HWND FindPublishedWindow(const char* className, const char* title) {
  const std::string dir = WindowsRunDir();
  DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str());
  if (!d) return 0;
  HWND best = 0;
  while (dirent* e = ::readdir(d)) {
    unsigned long long id = 0;
    char tail = 0;
    if (std::sscanf(e->d_name, "w%16llx%c", &id, &tail) != 1) continue;
    const std::string path = JoinPath(dir, e->d_name);
    const int pid = int(id >> 32);
    if (pid == int(::getpid())) continue;   // local windows are found first
    if (!ProcessAlive(pid)) {
      ::unlink(path.c_str());   // left behind by a process that ended
      continue;
    }
    std::string cls, text;
    if (!ReadPublication(path, &cls, &text) || !NameMatches(className, cls) || !NameMatches(title, text))
      continue;
    if (EndpointGone(pid)) {
      ::unlink(path.c_str());
      continue;
    }
    if (best == 0 || id < best) best = id;
  }
  ::closedir(d);
  return best;
}

}  // namespace plat::detail

using namespace plat::detail;

bool plat::PublishWindow(HWND hwnd) {
  auto rec = LookupWindow(hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // Open to messages from outside before the file lets others find it: a
  // process that finds the window may post to it at once.
  rec->published = true;
  if (!StartEndpoint() || !WritePublication(*rec)) {
    rec->published = false;
    SetLastErrorFromErrno();
    return false;
  }
  NotePublished(hwnd, true);
  return true;
}

bool plat::MarkPointerMessages(UINT first, UINT last) {
  auto& r = Ranges();
  std::lock_guard lock(r.m);
  r.ranges.emplace_back(first, last);
  return true;
}

bool plat::MarkPointerMessage(HWND hwnd, UINT msg) {
  auto rec = LookupWindow(hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  std::lock_guard lock(rec->m);
  rec->pointerMessages.push_back(msg);
  return true;
}
