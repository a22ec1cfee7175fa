// The synchronous file builtins ([Task] SynchronousFileIO=1): each call does
// its work at once on the engine thread. The script's handle is the file's
// descriptor; an owner table indexed by descriptor tells which task holds it.
// Errors are minus the DOS error numbers of the failing calls.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "bi_args.h"
#include "bi_file_table.h"
#include "dbf_lock.h"
#include "engine/builtins.h"
#include "engine/runtime.h"
#include "engine/start.h"
#include "engine/task.h"
#include "platform/error.h"
#include "platform/fdio.h"
#include "platform/text.h"

namespace {

// Upper limit of one fil_read or fil_write; a count of 4096 itself still passes.
constexpr int kBufBytes = 4096;
constexpr const char* kBadHandle = "016 Bad handle/not owner";

// One entry for each possible descriptor. The index is the descriptor, so the entry does not store
// it.
struct SyncOwner {
  int task = -1;  // -1: no open file
  bool unicode = false;
};

// Descriptors are kept whole: a lock must never be matched to another file.
struct SyncLock {
  int task = -1;  // -1: free
  int fd = -1;
  off_t offset = 0, length = 0;
};

// Both tables get their size at the start and do not grow. With 100 entries the usable descriptors
// are 0 to 99, and those the process holds for other purposes use up part of that range.
std::vector<SyncOwner> g_owners;
std::vector<SyncLock> g_locks;

// A missing argument or one without leading digits gives 0. Parsing as long long keeps offsets
// beyond 2 GB whole.
off_t arg_off(int k) { return g_call.argc > k ? std::strtoll(bi_arg_ansi(k).c_str(), nullptr, 10) : 0; }
// Depends on errno, so nothing that may change errno can come between the failed call and this
// one.
long dos_error() { return static_cast<long>(plat::ErrnoToWin(errno)); }

// Reports the failed call's DOS error number with 'fmt'; minus that number.
long failure(const char* fmt) {
  // Taken before the report, which may change errno.
  long e = dos_error();
  bi_error(fmt, e);
  return -e;
}

// The handle's owner entry when the running task holds it, else null.
SyncOwner* owned(int fd) {
  // The script can pass any number, so the range is checked before the table is indexed.
  if (fd < 0 || fd >= static_cast<int>(g_owners.size())) return nullptr;
  SyncOwner& o = g_owners[static_cast<std::size_t>(fd)];
  return o.task == g_cur_task_nr ? &o : nullptr;
}

// Null means the error is already reported; the caller still has to set its own result code.
SyncOwner* checked(int fd) {
  SyncOwner* o = owned(fd);
  if (!o) bi_error("%s", kBadHandle);
  return o;
}

// A descriptor that is not the task's is never touched: only a warning, then
// the call fails as on a closed handle.
SyncOwner* checked_warn(int fd) {
  SyncOwner* o = owned(fd);
  if (!o) {
    bi_warning("%s", kBadHandle);
    errno = EBADF;  // after the report, which may change it
  }
  return o;
}

// A Unicode file written here first gets the byte-order mark.
bool at_start(int fd) { return lseek(fd, 0, SEEK_CUR) == 0; }

// The steps run in a fixed order: create if missing, open, lock, check the table size, truncate.
// The owner entry is written last, so a failed opening leaves nothing behind in the table.
void fil_open() {
  std::string name = bi_arg_utf8(0);
  FileOpenMode mode;
  if (!file_open_mode(bi_arg_ansi(1), &mode)) return bi_ret_int(-13);
  auto [r, w, c, t, s, u] = mode;
  // A FIFO or device is refused: opening one could hold up every task.
  if (c && access(name.c_str(), F_OK) != 0) {
    // Creation is a step of its own, closed again at once, so the opening below depends only on
    // the 'w' letter.
    int made = plat::OpenRegularFile(name, O_WRONLY | O_CREAT);
    if (made < 0) return bi_ret_int(failure("0042 Cannot create file, error %ld"));
    close(made);
  }
  int fd = plat::OpenRegularFile(name, w ? O_RDWR : O_RDONLY);
  // Without 's' the file is denied to every other opening.
  if (fd >= 0 && !s && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    fd = -1;
    // Set after close(), which may change errno itself; a refused lock is thus reported as access
    // denied.
    errno = EACCES;
  }
  if (fd < 0) return bi_ret_int(failure("088 error %ld"));
  if (fd >= static_cast<int>(g_owners.size())) {
    bi_error("001 Too many files open");
    close(fd);
    return bi_ret_int(-1);
  }
  // Truncated only after the lock is held: O_TRUNC in the opening would empty a file that another
  // opening has locked.
  if (t && ftruncate(fd, 0) != 0) {
    // The number must be fetched before close() can overwrite errno.
    long e = failure("088 error %ld");
    close(fd);
    return bi_ret_int(e);
  }
  g_owners[static_cast<std::size_t>(fd)] = {g_cur_task_nr, u};
  bi_ret_int(fd);
}

// Unlocks the descriptor's regions; a failure only warns.
void unlock_regions(int fd) {
  for (SyncLock& l : g_locks) {
    if (l.task < 0 || l.fd != fd) continue;
    if (int e = range_unlock(fd, l.offset, l.length)) {
      // range_unlock returns its error as a value, while dos_error() reads errno.
      errno = e;
      bi_warning("413 unlock error code %ld", dos_error());
    }
    // The slot is freed even when unlocking failed, so it cannot match a later file that gets the
    // same descriptor number.
    l = SyncLock();
  }
}

// Gives the DOS error number as a positive value, 0 for success. The owner entry is cleared first
// and stays cleared if close() fails.
long close_file(int fd) {
  g_owners[static_cast<std::size_t>(fd)] = SyncOwner();
  return close(fd) == 0 ? 0 : dos_error();
}

void fil_close() {
  int fd = bi_int(0, 0);
  if (!checked(fd)) return bi_ret_int(-6);
  // Must come before the close: range_unlock needs the descriptor open.
  unlock_regions(fd);
  if (long e = close_file(fd)) {
    bi_error("088 error %ld", e);
    return bi_ret_int(-e);
  }
  bi_ret_int(0);
}

void fil_closeall() {
  // Shares the path of a task's end, so failures go to the log and the script gets an empty result
  // either way.
  file_sync_release_task(g_cur_task_nr);
  bi_ret_empty();
}

void fil_seek() {
  int fd = bi_int(0, 0);
  int method = bi_int(2, 0);
  // Any method other than 1 or 2 counts from the start. At position 100, offset -20 with method 1
  // leads to 80.
  int whence = method == 1 ? SEEK_CUR : method == 2 ? SEEK_END : SEEK_SET;
  // For a foreign handle the -1 goes with the EBADF set by checked_warn, which failure() then
  // turns into the result.
  off_t p = checked_warn(fd) ? lseek(fd, arg_off(1), whence) : -1;
  if (p < 0) return bi_ret_int(failure("088 Error %ld"));
  bi_ret_printf("%lld", static_cast<long long>(p));
}

// A line at the position; the position moves past the line and its end (CR
// LF, LF or CR). At the end of the file: empty, the position stays.
void fil_getline() {
  int fd = bi_int(0, 0);
  SyncOwner* o = checked_warn(fd);
  off_t at = o ? lseek(fd, 0, SEEK_CUR) : -1;
  FileEntry f;
  // A temporary entry that only carries the text mode to file_line_from; it is not in any table.
  f.unicode = o && o->unicode;
  std::size_t unit = f.unicode ? 2 : 1;
  // Room for the longest string plus two units for CR LF: a limit of 4000 in Unicode mode gives
  // (4000 + 2) * 2 = 8004 bytes.
  std::string data((static_cast<std::size_t>(max_string_length()) + 2) * unit, '\0');
  ssize_t n = at < 0 ? -1 : pread(fd, data.data(), data.size(), at);
  if (n < 0) {
    bi_error("088 Error %ld", dos_error());
    return bi_ret_empty();
  }
  if (n == 0) return bi_ret_empty();
  data.resize(static_cast<std::size_t>(n));
  std::u16string line;
  // pread left the position alone, so it is set here from the bytes the line takes, not the bytes
  // read: a 12-byte line at 100 moves it to 112, even if 8004 bytes were read.
  lseek(fd, at + file_line_from(f, at, data, &line), SEEK_SET);
  bi_ret_strn(line.data(), line.size());
}

void write_text(bool lineEnd) {
  int fd = bi_int(0, 0);
  SyncOwner* o = checked(fd);
  if (!o) return bi_ret_int(-6);
  // Comes before at_start() is asked, so an appended line gets the byte-order mark only when the
  // file is empty.
  if (lineEnd) lseek(fd, 0, SEEK_END);
  std::string bytes =
      file_text_bytes(o->unicode, at_start(fd), bi_arg(1), lineEnd);
  if (!file_write_all(fd, bytes.data(), bytes.size())) {
    bi_error("393 Write code=%ld", dos_error());
    return bi_ret_int(-1);
  }
  bi_ret_int(0);
}

void fil_putline() { write_text(true); }
void fil_writes() { write_text(false); }

void fil_eof() {
  int fd = bi_int(0, 0);
  if (!checked(fd)) return bi_ret_int(-6);
  off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0) return bi_ret_int(failure("349 Seek error (Curr) %ld"));
  struct stat st {};
  if (fstat(fd, &st) != 0) return bi_ret_int(failure("349 Seek error (Size) %ld"));
  // A seek may have gone beyond the end, hence not just equality. With 10 bytes, positions 10 and
  // 15 give 1 and position 9 gives the empty result.
  if (at >= st.st_size) return bi_ret_int(1);
  bi_ret_empty();
}

void buffer_transfer(bool toFile) {
  int fd = bi_int(0, 0);
  SyncOwner* o = checked(fd);
  if (!o) return bi_ret_int(-6);
  int count = bi_int(2, 0);
  if (count > kBufBytes || count < 0) {
    bi_error("414 Bytes exceeds buffer size");
    return bi_ret_int(-8);
  }
  std::uint8_t* b = buf_address(bi_int(1, 0));
  if (!b) {
    bi_error("012 Bad buffer nr");
    return bi_ret_int(-5);
  }
  // The mark is written apart from the buffer, so its two bytes are not part of the returned
  // count.
  if (toFile && o->unicode && at_start(fd) && !file_write_all(fd, "\xFF\xFE", 2))
    return bi_ret_int(failure("088 Error %ld"));
  std::size_t n = static_cast<std::size_t>(count);
  // One call without a loop: the result can be less than asked for, and a read at the end of the
  // file gives 0.
  ssize_t moved = toFile ? write(fd, b, n) : read(fd, b, n);
  if (moved < 0) return bi_ret_int(failure("088 Error %ld"));
  bi_ret_int(static_cast<long>(moved));
}

void fil_read() { buffer_transfer(false); }
void fil_write() { buffer_transfer(true); }

void fil_setsize() {
  int fd = bi_int(0, 0);
  if (!checked(fd)) return bi_ret_int(-6);
  off_t size = arg_off(1);
  if (ftruncate(fd, size) != 0) {
    // Saved first because this report does not carry the number and may change errno.
    long e = dos_error();
    bi_error("349 Seek error");
    return bi_ret_int(-e);
  }
  bi_ret_printf("%lld", static_cast<long long>(size));
}

void fil_lock() {
  int fd = bi_int(0, 0);
  if (!checked(fd)) return bi_ret_int(-5);
  // The slot is found before locking, so no region is ever locked without a record to unlock it
  // from.
  SyncLock* slot = nullptr;
  for (SyncLock& l : g_locks)
    if (l.task < 0 && !slot) slot = &l;
  if (!slot) {
    bi_error("293 No free lock slots (fil_locks)");
    return bi_ret_int(-1);
  }
  off_t offset = arg_off(1), length = arg_off(2);
  int r = range_lock(fd, offset, length);
  // A conflict is an ordinary answer for the script, so it gets -33 without an error report.
  if (r == kLockConflict) return bi_ret_int(-33);
  if (r) {
    errno = r;
    return bi_ret_int(failure("402 lock error code %ld"));
  }
  *slot = {g_cur_task_nr, fd, offset, length};
  bi_ret_int(0);
}

void fil_unlock() {
  int fd = bi_int(0, 0);
  if (!checked(fd)) return bi_ret_int(-6);
  off_t offset = arg_off(1);
  for (SyncLock& l : g_locks) {
    // A region is identified by handle and start offset; the length comes from the slot, not from
    // the script.
    if (l.task < 0 || l.fd != fd || l.offset != offset) continue;
    if (int r = range_unlock(fd, l.offset, l.length)) {
      errno = r;
      // Leaves the slot taken, so the script can try again.
      return bi_ret_int(failure("410 unlock code %ld"));
    }
    l = SyncLock();
    return bi_ret_int(0);
  }
  bi_error("400 file/address not locked");
  bi_ret_int(-1);
}

void name_call(int failed) {
  if (!failed) return bi_ret_empty();
  bi_ret_int(failure("088 Error %ld"));
}

void sync_delete() { name_call(unlink(bi_arg_utf8(0).c_str())); }
void sync_rename() { name_call(rename(bi_arg_utf8(0).c_str(), bi_arg_utf8(1).c_str())); }

}  // namespace

bool file_sync_start(long handles, long locks) {
  // Keeps the table's size in bytes within 31 bits; with 8-byte entries the limit is 268435455
  // handles.
  if (handles > 0x7FFFFFFF / static_cast<long>(sizeof(SyncOwner)))
    return startup_error("XXX [File] MaxHandles=%ld too big", handles);
  if (locks > 0x7FFFFFFF / static_cast<long>(sizeof(SyncLock)))
    return startup_error("567 [File] MaxLocks=%ld too big", locks);
  try {
    // A negative setting counts as 0; with an empty table every opening ends in the "too many
    // files" error.
    g_owners.assign(static_cast<std::size_t>(handles > 0 ? handles : 0), SyncOwner());
    g_locks.assign(static_cast<std::size_t>(locks > 0 ? locks : 0), SyncLock());
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
  return true;
}

void register_file_sync_builtins() {
  bi_register({
      {Builtin::fil_open, fil_open}, {Builtin::fil_close, fil_close},
      {Builtin::fil_closeall, fil_closeall}, {Builtin::fil_seek, fil_seek},
      {Builtin::fil_getline, fil_getline}, {Builtin::fil_putline, fil_putline},
      {Builtin::fil_writes, fil_writes}, {Builtin::fil_eof, fil_eof}, {Builtin::fil_read, fil_read},
      {Builtin::fil_write, fil_write}, {Builtin::fil_setsize, fil_setsize},
      {Builtin::fil_lock, fil_lock}, {Builtin::fil_unlock, fil_unlock},
      {Builtin::fil_delete, sync_delete}, {Builtin::fil_rename, sync_rename},
  });
}

// Regions go first, while their descriptors are still open. Failures are logged and the loops
// carry on, so one bad file does not keep the rest open.
void file_sync_release_task(int taskNr) {
  for (SyncLock& l : g_locks) {
    if (l.task != taskNr) continue;
    if (int e = range_unlock(l.fd, l.offset, l.length)) {
      errno = e;
      log_errorf("711 FilCloseAll unlock error code %ld", dos_error());
    }
    l = SyncLock();
  }
  for (std::size_t fd = 0; fd < g_owners.size(); ++fd) {
    if (g_owners[fd].task != taskNr) continue;
    if (long e = close_file(static_cast<int>(fd)))
      log_errorf("711 FilCloseAll close(%d) error code %ld", static_cast<int>(fd), e);
  }
}

void file_sync_stop() {
  for (SyncLock& l : g_locks)
    if (l.task >= 0) {
      if (int e = range_unlock(l.fd, l.offset, l.length)) {
        errno = e;
        log_errorf("709 unlock region error code %ld", dos_error());
      }
      l = SyncLock();
    }
  for (std::size_t fd = 0; fd < g_owners.size(); ++fd)
    if (g_owners[fd].task >= 0) close_file(static_cast<int>(fd));
  // With the tables empty, owned() refuses any handle.
  g_owners.clear();
  g_locks.clear();
}
