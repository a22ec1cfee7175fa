// Whole-file builtins: delete, rename, status, copy; directories and free
// disk space.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "bi_args.h"
#include "bi_file_table.h"
#include "engine/builtins.h"
#include "engine/task.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

// Works on files and directories by path, without a handle or an ownership check. Most calls run
// on the engine thread and set their result at once; a copy instead goes to a worker thread while
// its task waits. Delete and rename return a negated Windows code on failure, while the directory
// calls sort errno into their own messages and return -1.
void fil_delete() {
  if (unlink(bi_arg_utf8(0).c_str()) != 0) return bi_ret_int(file_sys_error("DeleteFile"));
  bi_ret_int(0);
}

// An existing file under the new name is replaced, and a move to another file system fails.
void fil_rename() {
  if (rename(bi_arg_utf8(0).c_str(), bi_arg_utf8(1).c_str()) != 0) return bi_ret_int(file_sys_error("MoveFile"));
  bi_ret_int(0);
}

void fil_info() {
  int item = bi_int(1, 0);
  if (item < 1 || item > 5) {
    bi_error("231 Invalid parameter");
    return bi_ret_int(-1);
  }
  struct stat st {};
  if (stat(bi_arg_utf8(0).c_str(), &st) != 0) {
    // A missing file is an ordinary answer, an empty result without a report; other stat failures
    // are reported as well.
    if (errno != ENOENT && errno != ENOTDIR) bi_error("503 Stat() failed, errno=%d", errno);
    return bi_ret_empty();
  }
  struct tm t {};
  bool timeOk = localtime_r(&st.st_mtime, &t) != nullptr;
  switch (item) {
    case 1: return bi_ret_printf("%lld", static_cast<long long>(st.st_size));
    case 2:
      if (!timeOk) return bi_ret_printf("000000");
      // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 24 and 03, in local
      // time.
      return bi_ret_printf("%02d%02d%02d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday);
    case 3:
      if (!timeOk) return bi_ret_printf("000000");
      return bi_ret_printf("%02d%02d%02d", t.tm_hour, t.tm_min, t.tm_sec);
    case 4: return bi_ret_printf(S_ISDIR(st.st_mode) ? "D" : "F");
    // Only item 5 gets here, since the range was checked above.
    default: return bi_ret_printf(plat::HasReadOnlyAttribute(bi_arg_utf8(0)) ? "Y" : "N");
  }
}

// The task waits for the copy's thread.
void fil_copy() {
  // On success no result is set, as the completion supplies it. A copy already running in the
  // engine gives -1.
  if (!file_async_copy(bi_arg_utf8(0), bi_arg_utf8(1), task_errors_on())) bi_ret_int(-1);
}

void dos_mkdir() {
  // The process umask narrows 0777. Only the last part of the path is created, so a missing parent
  // ends in the 233 message.
  if (mkdir(bi_arg_utf8(0).c_str(), 0777) == 0) return bi_ret_int(0);
  if (errno == ENOENT || errno == ENOTDIR) bi_error("233 Invalid path name");
  else if (errno == EACCES || errno == EEXIST || errno == EPERM) bi_error("005 Access denied (name exists or no right)");
  else bi_error("045 Cannot create");
  bi_ret_int(-1);
}

void dos_rmdir() {
  if (rmdir(bi_arg_utf8(0).c_str()) == 0) return bi_ret_int(0);
  if (errno == ENOENT) bi_error("232 Invalid path name or not found");
  else if (errno == EACCES || errno == ENOTEMPTY || errno == ENOTDIR || errno == EPERM || errno == EEXIST)
    bi_error("004 Access denied (Not empty, not dir...)");
  else bi_error("059 Cannot remove, errno=%d", errno);
  bi_ret_int(-1);
}

// Drive 0 is the current directory's file system; lettered drives map to the
// root file system.
void dos_diskfree() {
  struct statvfs v {};
  const char* where = bi_int(0, 0) == 0 ? "." : "/";
  if (statvfs(where, &v) != 0) {
    bi_error("537 DiskFree error: %s", plat::WinErrorText(plat::ErrnoToWin(errno)).c_str());
    return bi_ret_int(-1);
  }
  // Counts the blocks open to ordinary users and widens before multiplying: 1000 blocks of 4096
  // bytes give 4096000.
  bi_ret_printf("%llu", static_cast<unsigned long long>(v.f_bavail) * v.f_frsize);
}

}  // namespace

void register_file_op_builtins() {
  bi_register({
      {Builtin::fil_delete, fil_delete}, {Builtin::fil_rename, fil_rename},
      {Builtin::fil_info, fil_info}, {Builtin::fil_copy, fil_copy}, {Builtin::dos_mkdir, dos_mkdir},
      {Builtin::dos_rmdir, dos_rmdir}, {Builtin::dos_diskfree, dos_diskfree},
  });
}
