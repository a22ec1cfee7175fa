// Texts of the Windows error numbers the code base uses.
#include "platform/error.h"

#include <map>

namespace plat {

// Turns a Windows error number into an English sentence by looking it up in a fixed table, with a
// numbered fallback for the rest. It takes the number as an argument and neither reads nor changes
// the thread's last error.
std::string WinErrorText(DWORD err) {
  // Built once, on the first call, and only read afterwards, so threads can share it without a
  // lock. Each code that ErrnoToWin can return has an entry; a new mapping there needs a text here
  // to avoid the fallback. If two entries had the same number, the map would keep the first and
  // silently drop the second.
  static const std::map<DWORD, const char*> texts = {
      {ERROR_SUCCESS, "The operation completed successfully."},
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
      {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
      {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
      {ERROR_ACCESS_DENIED, "Access is denied."},
      {ERROR_INVALID_HANDLE, "The handle is invalid."},
      {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
      {ERROR_NO_MORE_FILES, "There are no more files."},
      {ERROR_SHARING_VIOLATION,
       "The process cannot access the file because it is being used by another process."},
      {ERROR_LOCK_VIOLATION,
       "The process cannot access the file because another process has locked a portion of the file."},
      {ERROR_HANDLE_EOF, "Reached the end of the file."},
      {ERROR_NOT_SUPPORTED, "The request is not supported."},
      {ERROR_FILE_EXISTS, "The file exists."},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
      {ERROR_BROKEN_PIPE, "The pipe has been ended."},
      {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
      {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
      {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
      {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
      {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
      {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
      {ERROR_BUSY, "The requested resource is in use."},
      {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
      {ERROR_MORE_DATA, "More data is available."},
      {WAIT_TIMEOUT_ERROR, "The wait operation timed out."},
      {ERROR_NO_MORE_ITEMS, "No more data is available."},
      {ERROR_PIPE_CONNECTED, "There is a process on other end of the pipe."},
      {ERROR_PIPE_LISTENING, "Waiting for a process to open the other end of the pipe."},
      {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
      {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
      // Reported by the synchronisation objects.
      {288, "Attempt to release mutex not owned by caller."},
      {298, "Too many posts were made to a semaphore."},
  };
  // find is used rather than operator[], which a const map does not offer and which would add an
  // entry for each unknown number.
  auto it = texts.find(err);
  if (it != texts.end()) return it->second;
  // The number stays in the text so that an unlisted error can still be identified: 9999 gives
  // "Unknown error 9999."
  return "Unknown error " + std::to_string(err) + ".";
}

}  // namespace plat
