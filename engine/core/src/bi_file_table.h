// File handles and region locks of the script file builtins.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "engine/builtins.h"

struct FileEntry {
  bool inUse = false;
  int fd = -1;
  bool unicode = false;
  char name[32] = {};
  int owner = -1;
};

struct FileLock {
  bool inUse = false;
  int handle = -1;
  off_t offset = 0, length = 0;
};

struct FileTables {
  std::vector<FileEntry> handles;
  std::vector<FileLock> locks;
};
extern FileTables g_files;

// The entry of a script handle owned by the running task, or null after the
// report (result -6).
FileEntry* file_checked(int handle);
// Reports a failed system call as "call:text" and gives minus the Windows
// error number of errno (a lock conflict gives -33 without a report).
long file_sys_error(const char* call);
void file_unlock_all(int handle);
void file_release_task(int taskNr);
void bi_register_name(const char* name, BuiltinHandler fn);
void register_file_io_builtins();
void register_file_op_builtins();
void register_dir_builtins();
void dir_release_task(int taskNr);
void dir_stop();
