// File handles and region locks of the script file builtins.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "engine/builtins.h"
#include "engine/grown_table.h"

struct FileEntry {
  bool inUse = false;
  int fd = -1;
  bool unicode = false;
  char name[32] = {};
  int owner = -1;
  bool pending = false;     // an overlapped transfer runs
  std::uint32_t seq = 0;    // tells this opening from earlier ones of the entry
};

struct FileLock {
  bool inUse = false;
  int handle = -1;
  off_t offset = 0, length = 0;
};

// Entries are made when first taken: one never made is free.
struct FileTables {
  GrownTable<FileEntry> handles;
  GrownTable<FileLock> locks;
};
extern FileTables g_files;

// The entry of a script handle owned by the running task, or null after the
// report (result -6).
FileEntry* file_checked(int handle);
// Reports a failed system call as "call:text" and gives minus the Windows
// error number of errno (a lock conflict gives -33 without a report).
long file_sys_error(const char* call);
// The letters of an open mode (r w c t s u); warns of unknown letters and
// reports a mode without r or w as the builtin's error (false).
struct FileOpenMode {
  bool r = false, w = false, c = false, t = false, s = false, u = false;
};
bool file_open_mode(const std::string& text, FileOpenMode* mode);
void file_unlock_all(int handle);
void file_release_task(int taskNr);
// The line of 'data' read at 'at' (a byte-order mark at 0 skipped); the
// bytes it takes with its end.
off_t file_line_from(const FileEntry& f, off_t at, const std::string& data, std::u16string* line);
// The text as the file holds it: UTF-16 (with a byte-order mark at position
// 0) in Unicode mode, else ANSI.
std::string file_text_bytes(bool unicode, bool atStart, const char16_t* text, bool lineEnd);
bool file_write_all(int fd, const void* data, std::size_t n);

// The synchronous builtins ([Task] SynchronousFileIO): the script's handle is
// the descriptor. Start (false after the start error), the builtins that
// replace the overlapped ones, a task's end and the stop.
bool file_sync_start(long handles, long locks);
void register_file_sync_builtins();
void file_sync_release_task(int taskNr);
void file_sync_stop();

// Transfers on threads of their own: the overlapped ones (all but [Task]
// SynchronousFileIO runs) and file copies. Kinds of transfer, the start and
// stop of the module's window, and the start of a transfer for the running
// task, which waits until its completion.
constexpr int kXferLine = 1, kXferTextWrite = 2, kXferBufWrite = 4, kXferBufRead = 5, kXferCopy = 6;
bool file_async_start(bool overlapped);
void file_async_stop();
bool file_async_on();
void file_async_submit(int handle, int kind, off_t at, std::string data, std::size_t wanted, int buffer);
// Copies on a thread while the task waits for "" or "-1"; false after the
// report when another copy runs.
bool file_async_copy(const std::string& from, const std::string& to, bool reportErrors);
// True when a transfer still runs on the handle: it now owns the descriptor.
bool file_async_close(int handle);
// A copy of an ended task finishes without resuming anyone.
void file_async_task_ended(int taskNr);

void register_file_io_builtins();
void register_file_op_builtins();
void register_dir_builtins();
void dir_release_task(int taskNr);
void dir_stop();
