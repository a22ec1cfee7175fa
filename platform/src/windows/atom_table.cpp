// Registered window messages and global atoms, shared by every process of the
// user through small text tables in the runtime directory. Every use takes an
// exclusive lock on a companion lock file. A change to a table of one page
// rewrites it in place with one write of that page (padded with empty lines
// to its old length), which a crash cannot tear and which makes no new file;
// a larger table is replaced whole through a new file. A process opens a
// table's files once and keeps them (again after a fork, or when a file was
// removed meanwhile).
// Line format: "<hex number> <reference count> <name>".
#include "platform/error.h"
#include "platform/path.h"
#include "platform/window.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned kFirstStringAtom = 0xC000;
constexpr unsigned kLastStringAtom = 0xFFFF;
constexpr std::size_t kMaxAtomName = 255;

std::string Folded(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

struct Entry {
  unsigned number;
  unsigned refs;
  std::string name;
};

// A table's lock file and table file as this process keeps them open. The
// threads of the process share the one lock, so a mutex keeps them apart.
struct TableFiles {
  std::mutex threads;
  int lockFd = -1;
  int fd = -1;
};

std::mutex g_tablesLock;
auto* g_tables = new std::map<std::string, TableFiles>;

// A child of fork gets the tables unlocked and opens its own files.
void BeforeFork() {
  g_tablesLock.lock();
  for (auto& [path, t] : *g_tables) t.threads.lock();
}
void AfterForkInParent() {
  for (auto& [path, t] : *g_tables) t.threads.unlock();
  g_tablesLock.unlock();
}
void AfterForkInChild() {
  for (auto& [path, t] : *g_tables) {
    if (t.fd >= 0) ::close(t.fd);
    if (t.lockFd >= 0) ::close(t.lockFd);
    t.fd = t.lockFd = -1;
    t.threads.unlock();
  }
  g_tablesLock.unlock();
}

TableFiles& FilesOf(const std::string& path) {
  static const int registered = ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
  (void)registered;
  std::lock_guard guard(g_tablesLock);
  return (*g_tables)[path];
}

// An open file that was removed (the runtime directory cleared, the table
// replaced) is opened again by name.
void OpenKept(int& fd, const std::string& path) {
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return;
  if (fd >= 0) ::close(fd);
  fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// One shared table, locked for the life of the object.
class LockedTable {
 public:
  explicit LockedTable(const char* file)
      : path_(plat::RuntimePath(file)), files_(FilesOf(path_)), guard_(files_.threads) {
    if (path_.empty()) {
      errno = EACCES;  // no private runtime folder
      return;
    }
    OpenKept(files_.lockFd, path_ + ".lock");
    if (files_.lockFd >= 0) {
      ::flock(files_.lockFd, LOCK_EX);
      // Removed while this process waited: lock the file now in its place.
      int held = files_.lockFd;
      OpenKept(files_.lockFd, path_ + ".lock");
      if (files_.lockFd != held && files_.lockFd >= 0) ::flock(files_.lockFd, LOCK_EX);
    }
    OpenKept(files_.fd, path_);
    fd_ = files_.fd;
    load();
  }
  ~LockedTable() {
    if (files_.lockFd >= 0) ::flock(files_.lockFd, LOCK_UN);
  }
  LockedTable(const LockedTable&) = delete;
  LockedTable& operator=(const LockedTable&) = delete;

  bool ok() const { return files_.lockFd >= 0 && fd_ >= 0; }
  Entry* find(const std::string& name) {
    const std::string key = Folded(name);
    for (auto& e : entries_)
      if (Folded(e.name) == key) return &e;
    return nullptr;
  }
  Entry* find(unsigned number) {
    for (auto& e : entries_)
      if (e.number == number) return &e;
    return nullptr;
  }
  // Lowest free number, or 0 when the table is full.
  Entry* add(const std::string& name) {
    unsigned n = kFirstStringAtom;
    for (; n <= kLastStringAtom && find(n); ++n) {
    }
    if (n > kLastStringAtom) return nullptr;
    entries_.push_back(Entry{n, 1, name});
    return &entries_.back();
  }
  void remove(unsigned number) {
    std::erase_if(entries_, [&](const Entry& e) { return e.number == number; });
  }
  bool save() const {
    if (path_.empty()) return false;
    std::string text;
    for (const auto& e : entries_) {
      char head[32];
      std::snprintf(head, sizeof head, "%x %u ", e.number, e.refs);
      text += head;
      text += e.name;
      text += '\n';
    }
    if (text.size() <= kPage && size_ <= kPage) {
      if (text.size() < size_) text.append(size_ - text.size(), '\n');
      return ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    }
    const std::string tmp = path_ + ".new";
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << text;
    f.close();
    return f && std::rename(tmp.c_str(), path_.c_str()) == 0;
  }

 private:
  static constexpr std::size_t kPage = 4096;

  void load() {
    if (fd_ < 0) return;
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::pread(fd_, buf, sizeof buf, static_cast<off_t>(text.size()))) > 0;)
      text.append(buf, static_cast<std::size_t>(n));
    size_ = text.size();
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      parse(std::string(text, at, end - at));
      at = end + 1;
    }
  }

  // A line's entry, when it is one; no stream (and its locale) per line.
  void parse(const std::string& line) {
    const char* p = line.c_str();
    char* end = nullptr;
    errno = 0;
    unsigned long number = std::strtoul(p, &end, 16);
    if (end == p || errno) return;
    p = end;
    unsigned long refs = std::strtoul(p, &end, 10);
    if (end == p || errno || *end != ' ') return;
    Entry e{static_cast<unsigned>(number), static_cast<unsigned>(refs), std::string(end + 1)};
    if (number >= kFirstStringAtom && number <= kLastStringAtom && !e.name.empty()) entries_.push_back(std::move(e));
  }

  std::string path_;
  TableFiles& files_;
  std::lock_guard<std::mutex> guard_;
  int fd_ = -1;
  std::size_t size_ = 0;   // of the file as read
  std::vector<Entry> entries_;
};

bool ValidName(const char* name) {
  if (!name || !*name || std::strlen(name) > kMaxAtomName || std::strchr(name, '\n')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// MAKEINTATOM values and "#123" names are integer atoms below 0xC000;
// returns -1 when 'name' is a string atom, 0 for an invalid integer atom.
long IntegerAtom(const char* name) {
  const auto raw = reinterpret_cast<std::uintptr_t>(name);
  if (raw != 0 && raw < 0x10000) return raw < kFirstStringAtom ? long(raw) : 0;
  if (!name || name[0] != '#') return -1;
  const char* p = name + 1;
  long v = 0;
  for (; *p >= '0' && *p <= '9' && v < long(kFirstStringAtom); ++p) v = v * 10 + (*p - '0');
  if (*p || p == name + 1) return -1;   // "#abc" is an ordinary string
  return v < long(kFirstStringAtom) ? v : 0;
}

struct MessageCache {
  std::mutex m;
  std::map<std::string, UINT> byName;   // folded names
};

MessageCache& Messages() {
  static auto* c = new MessageCache;
  return *c;
}

}  // namespace

UINT RegisterWindowMessage(const char* name) {
  if (!ValidName(name)) return 0;
  auto& cache = Messages();
  std::lock_guard lock(cache.m);
  const std::string key = Folded(name);
  if (auto it = cache.byName.find(key); it != cache.byName.end()) return it->second;
  LockedTable table("winmsg.tab");
  if (!table.ok()) {
    plat::SetLastErrorFromErrno();
    return 0;
  }
  Entry* e = table.find(name);
  if (!e) {
    e = table.add(name);
    if (!e || !table.save()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
  }
  cache.byName[key] = e->number;
  return e->number;
}

ATOM GlobalAddAtom(const char* name) {
  const long integer = IntegerAtom(name);
  if (integer >= 0) {
    if (integer == 0) SetLastError(ERROR_INVALID_PARAMETER);
    return ATOM(integer);
  }
  if (!ValidName(name)) return 0;
  LockedTable table("atoms.tab");
  Entry* e = table.ok() ? table.find(name) : nullptr;
  if (e)
    ++e->refs;
  else if (table.ok())
    e = table.add(name);
  if (!e || !table.save()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return ATOM(e->number);
}

ATOM GlobalFindAtom(const char* name) {
  const long integer = IntegerAtom(name);
  if (integer >= 0) return ATOM(integer);
  if (!ValidName(name)) return 0;
  LockedTable table("atoms.tab");
  if (Entry* e = table.find(name)) return ATOM(e->number);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

UINT GlobalGetAtomName(ATOM atom, char* buf, int size) {
  if (!buf || size <= 0 || atom == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name;
  if (atom < kFirstStringAtom) {
    name = "#" + std::to_string(atom);
  } else {
    LockedTable table("atoms.tab");
    Entry* e = table.find(unsigned(atom));
    if (!e) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    name = e->name;
  }
  const std::size_t n = std::min(name.size(), std::size_t(size - 1));
  std::memcpy(buf, name.data(), n);
  buf[n] = '\0';
  return UINT(n);
}

ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom != 0 && atom < kFirstStringAtom) return 0;
  LockedTable table("atoms.tab");
  Entry* e = table.find(unsigned(atom));
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return atom;
  }
  if (--e->refs == 0) table.remove(atom);
  if (!table.save()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return atom;
  }
  return 0;
}
