#include "dos_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <iterator>
#include <string>

#include "engine/log.h"
#include "platform/crtfile.h"
#include "platform/path.h"
#include "platform/text.h"
#include "vendor/voice.h"
#include "vendorapi/wrappers.h"

namespace crt = plat::crt;

namespace {

constexpr int kInvalidData = 13, kLockViolation = 33, kNoErrorNumber = 100;

// Run-time error numbers, in that run time's numbering, and their DOS codes.
struct DosCode {
  int err, dos;
};
constexpr DosCode kDosCodes[] = {
    {2, 2},    // ENOENT
    {6, 15},   // ENXIO
    {7, 13},   // E2BIG
    {8, 11},   // ENOEXEC
    {9, 6},    // EBADF
    {11, 8},   // EAGAIN
    {12, 8},   // ENOMEM
    {13, 5},   // EACCES
    {14, 14},  // EFAULT
    {17, 80},  // EEXIST
    {18, 17},  // EXDEV
    {19, 15},  // ENODEV
    {22, 13},  // EINVAL
    {24, 4},   // EMFILE
    {28, 18},  // ENOSPC
    {29, 25},  // ESPIPE
    {34, 13},  // ERANGE
    {crt::kEDeadlock, 31},
};

int crt_write(int fd, void* buffer, unsigned count) { return crt::Write(fd, buffer, count); }
int voice_open(const char* path, int flags, int share, int pmode) { return dx_filesopen(path, flags, share, pmode); }
int voice_read(int fd, void* buffer, unsigned count) { return dx_fileread(fd, buffer, count); }
int voice_write(int fd, void* buffer, unsigned count) { return dx_filewrite(fd, buffer, count); }

const IoRoute kVoice = {"voice library", voice_open,     dx_fileclose,  voice_read,    voice_write,
                        dx_fileseek,     dx_filelocking, dx_filechsize, dx_filecommit, dx_fileerrno};
const IoRoute kCrt = {"C run time", crt::SOpen,   crt::Close,  crt::Read,   crt_write,
                      crt::Seek,    crt::Locking, crt::ChSize, crt::Commit, crt::LastErrno};
const IoRoute* g_forced = nullptr;

const IoRoute& route() { return g_forced ? *g_forced : IsDxxLibLoaded() ? kVoice : kCrt; }

// Minus the DOS code of the route's last error, -100 when it has none.
int failed(const IoRoute& r) {
  int err = r.error();
  return err ? -errno_to_dos(err) : -kNoErrorNumber;
}

template <class T>
T checked(const IoRoute& r, T result) {
  return result < 0 ? static_cast<T>(failed(r)) : result;
}

// The path as the route takes it. The voice library takes it in the ANSI
// code page: a name that does not convert is logged and goes on as converted.
std::string route_path(const IoRoute& r, const char16_t* path, bool opening) {
  std::u16string wide = path ? path : u"";
  if (&r != &kVoice) return plat::U16ToUtf8(wide);
  std::string ansi = plat::U16ToAnsi(wide);
  if (plat::AnsiToU16(ansi) != wide) {
    std::string shown = plat::U16ToUtf8(wide);
    if (opening)
      log_error("io_open: Unicode to ANSI conversion failed for '%s' shortname='%s'", shown.c_str(), shown.c_str());
    else
      log_error("io_creat: Unicode to ANSI conversion failed for '%s'", shown.c_str());
  }
  return ansi;
}

// A FIFO or device would hold up every task in the opening: refused as a
// file the caller may not open, before either route tries it.
bool not_a_file(const char16_t* path) {
  struct stat st;
  std::string found = plat::ResolvePath(plat::U16ToUtf8(path ? path : u""));
  return !found.empty() && ::stat(found.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

int open_on(const IoRoute& r, const char16_t* path, int flags, int share, bool opening) {
  if (not_a_file(path)) return -errno_to_dos(EACCES);
  std::string name = route_path(r, path, opening);
  return checked(r, r.open(name.c_str(), flags | crt::kBinary, share, crt::kPermRead | crt::kPermWrite));
}

bool valid_share(int share) {
  return share == crt::kDenyAll || share == crt::kDenyWrite || share == crt::kDenyRead || share == crt::kDenyNone;
}

}  // namespace

int errno_to_dos(int err) {
  for (const DosCode& c : kDosCodes)
    if (c.err == err) return c.dos;
  return 0x1000 + err;
}

const IoRoute& io_voice_route() { return kVoice; }
const IoRoute& io_crt_route() { return kCrt; }
void io_force_route(const IoRoute* r) { g_forced = r; }

int io_open(const char16_t* path, int mode) {
  int access = mode & crt::kAccessMask, share = mode & 0x70;
  if (access == 3 || !valid_share(share)) return -kInvalidData;
  return open_on(route(), path, access, share, true);
}

int io_creat(const char16_t* path, int mode) {
  return open_on(route(), path, (mode & crt::kAccessMask) | crt::kCreat | crt::kTrunc, crt::kDenyNone, false);
}

int io_close(int fd) {
  const IoRoute& r = route();
  return checked(r, r.close(fd));
}

int io_read(int fd, void* buffer, unsigned count) {
  const IoRoute& r = route();
  return checked(r, r.read(fd, buffer, count));
}

int io_write(int fd, const void* buffer, unsigned count) {
  const IoRoute& r = route();
  return checked(r, r.write(fd, const_cast<void*>(buffer), count));
}

long io_lseek(int fd, long offset, int origin) {
  const IoRoute& r = route();
  return checked(r, r.seek(fd, offset, origin));
}

int io_locking(int fd, long offset, long length, bool lock) {
  const IoRoute& r = route();
  if (r.seek(fd, offset, 0) != offset) return failed(r);
  if (r.locking(fd, lock ? crt::kLockNoWait : crt::kUnlock, length) == 0) return 0;
  int err = r.error();
  return err == crt::kEAcces || err == crt::kEDeadlock ? -kLockViolation : failed(r);
}

int io_chsize(int fd) {
  const IoRoute& r = route();
  long at = r.seek(fd, 0, 1);
  if (at < 0) return failed(r);
  return checked(r, r.chsize(fd, at));
}

int io_commit(int fd) {
  const IoRoute& r = route();
  return checked(r, r.commit(fd));
}

// The voice library has no such calls: always the C run time.
int io_unlink(const char16_t* path) { return checked(kCrt, crt::Unlink(plat::U16ToUtf8(path ? path : u"").c_str())); }

int io_rename(const char16_t* from, const char16_t* to) {
  return checked(kCrt, crt::Rename(plat::U16ToUtf8(from ? from : u"").c_str(), plat::U16ToUtf8(to ? to : u"").c_str()));
}

bool io_exists(const char16_t* path) { return path && !plat::ResolvePath(plat::U16ToUtf8(path)).empty(); }
