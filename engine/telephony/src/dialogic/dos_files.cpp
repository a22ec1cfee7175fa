#include "dos_files.h"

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
int crt_adopt(int fd, int) { return fd; }
int voice_adopt(int fd, int flags) { return dx_fileopen_osfhandle(fd, flags); }
int voice_read(int fd, void* buffer, unsigned count) { return dx_fileread(fd, buffer, count); }
int voice_write(int fd, void* buffer, unsigned count) { return dx_filewrite(fd, buffer, count); }

const IoRoute kVoice = {"voice library", voice_adopt,    dx_fileclose,  voice_read,    voice_write,
                        dx_fileseek,     dx_filelocking, dx_filechsize, dx_filecommit, dx_fileerrno};
const IoRoute kCrt = {"C run time", crt_adopt,    crt::Close,  crt::Read,   crt_write,
                      crt::Seek,    crt::Locking, crt::ChSize, crt::Commit, crt::LastErrno};
const IoRoute* g_forced = nullptr;

const IoRoute& route() { return g_forced ? *g_forced : IsDxxLibLoaded() ? kVoice : kCrt; }

int dos_error(int err) { return err ? -errno_to_dos(err) : -kNoErrorNumber; }

// Minus the DOS code of the route's last error, -100 when it has none.
int failed(const IoRoute& r) { return dos_error(r.error()); }

template <class T>
T checked(const IoRoute& r, T result) {
  return result < 0 ? static_cast<T>(failed(r)) : result;
}

// The name on disk as the route spells it: the voice library takes paths in
// the ANSI code page, the C run time in UTF-8.
std::string route_name(const IoRoute& r, const char16_t* path) {
  std::u16string wide = path ? path : u"";
  return &r == &kVoice ? plat::U16ToAnsi(wide) : plat::U16ToUtf8(wide);
}

// The path the route opens; a name that does not convert to ANSI is logged
// and goes on as converted.
std::string route_path(const IoRoute& r, const char16_t* path, bool opening) {
  std::string name = route_name(r, path);
  if (&r == &kVoice && plat::AnsiToU16(name) != (path ? path : u"")) {
    std::string shown = plat::U16ToUtf8(path ? path : u"");
    if (opening)
      log_error("io_open: Unicode to ANSI conversion failed for '%s' shortname='%s'", shown.c_str(), shown.c_str());
    else
      log_error("io_creat: Unicode to ANSI conversion failed for '%s'", shown.c_str());
  }
  return name;
}

// Either route's file is opened here, under the name the route takes, and
// only as a regular file, never waiting on a FIFO or device (a script's name
// would hold up every task); the voice library takes the descriptor over.
int open_on(const IoRoute& r, const char16_t* path, int flags, int share, bool opening) {
  std::string name = route_path(r, path, opening);
  int fd = crt::SOpen(name.c_str(), flags | crt::kBinary, share, crt::kPermRead | crt::kPermWrite);
  if (fd < 0) return dos_error(crt::LastErrno());
  int handle = r.adopt(fd, (flags & crt::kAccessMask) | crt::kBinary);
  if (handle < 0) {
    crt::Close(fd);
    return failed(r);
  }
  return handle;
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

// The voice library has no such calls: always the C run time, with the names
// the route opens.
int io_unlink(const char16_t* path) { return checked(kCrt, crt::Unlink(route_name(route(), path).c_str())); }

int io_rename(const char16_t* from, const char16_t* to) {
  return checked(kCrt, crt::Rename(route_name(route(), from).c_str(), route_name(route(), to).c_str()));
}

bool io_exists(const char16_t* path) { return path && !plat::ResolvePath(route_name(route(), path)).empty(); }
