// Thread-local last error, the errno mapping and the error texts.
#include "platform/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

// Checks the last-error value kept for each thread, its translation from errno and the message
// texts. The errno table runs through both the pure mapping and the call that also stores the
// result, so the two cannot drift apart.
TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at 1 so that the expected zero must come from the new thread; the join makes reading it
  // here well-defined.
  DWORD other = 1;
  std::thread([&] {
    other = GetLastError();
    SetLastError(ERROR_BUSY);
  }).join();
  EXPECT_EQ(other, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, FromErrno) {
  // Several errno values may share one code: ENOSPC and EDQUOT both give ERROR_DISK_FULL.
  const std::pair<int, DWORD> cases[] = {
      {0, ERROR_SUCCESS},           {ENOENT, ERROR_FILE_NOT_FOUND},    {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED}, {EEXIST, ERROR_FILE_EXISTS},       {EBADF, ERROR_INVALID_HANDLE},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY}, {EINVAL, ERROR_INVALID_PARAMETER}, {EPIPE, ERROR_BROKEN_PIPE},
      {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED}, {ENOTEMPTY, ERROR_DIR_NOT_EMPTY}, {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENOSPC, ERROR_DISK_FULL},     {EDQUOT, ERROR_DISK_FULL},         {EFBIG, ERROR_FILE_TOO_LARGE},
  };
  for (const auto& [err, win] : cases) {
    EXPECT_EQ(plat::ErrnoToWin(err), win) << err;
    // Set right before the conversion, as the expectation above may itself change errno.
    errno = err;
    EXPECT_EQ(plat::SetLastErrorFromErrno(), win);
    EXPECT_EQ(GetLastError(), win);
  }
}

TEST(ErrorText, KnownAndUnknownNumbers) {
  EXPECT_EQ(plat::WinErrorText(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.");
  EXPECT_EQ(plat::WinErrorText(ERROR_CALL_NOT_IMPLEMENTED), "This function is not supported on this system.");
  EXPECT_EQ(plat::WinErrorText(ERROR_ALREADY_EXISTS), "Cannot create a file when that file already exists.");
  EXPECT_EQ(plat::WinErrorText(ERROR_DISK_FULL), "There is not enough space on the disk.");
  EXPECT_EQ(plat::WinErrorText(ERROR_FILE_TOO_LARGE), "The file size exceeds the limit allowed and cannot be saved.");
  // A number without a text of its own is quoted in the fallback.
  EXPECT_EQ(plat::WinErrorText(99999), "Unknown error 99999.");
}

}  // namespace
