// The voice library (libdxxmt.so): its file functions.
#include "voice/file_io.h"

using namespace simboard;

extern "C" {

// The permission bits in pmode matter just when the call creates the file. A failure returns -1
// and leaves its number for dx_fileerrno.
int dx_fileopen(const char* filep, int flags, int pmode) { return fileio::Open(filep, flags, pmode); }
// Sharing modes are advisory here; byte-range locks (dx_filelocking) are not.
int dx_filesopen(const char* filep, int flags, int, int pmode) { return fileio::Open(filep, flags, pmode); }
// A handle is the descriptor itself, so the cast is the whole conversion and nothing new is
// opened: closing either number closes both.
int dx_fileopen_osfhandle(long osfhandle, int) { return static_cast<int>(osfhandle); }
int dx_fileclose(int handle) { return fileio::Close(handle); }
int dx_fileread(int handle, void* buffer, unsigned int count) { return static_cast<int>(fileio::Read(handle, buffer, count)); }
int dx_filewrite(int handle, void* buffer, unsigned int count) { return static_cast<int>(fileio::Write(handle, buffer, count)); }
// An origin of 1 counts from the current position and 2 from the end; other values count from the
// start.
long dx_fileseek(int handle, long offset, int origin) { return fileio::Seek(handle, offset, origin); }
long dx_filetell(int handle) { return fileio::Tell(handle); }
long dx_filefilelength(int handle) { return fileio::Length(handle); }
int dx_filechsize(int handle, long size) { return fileio::ChangeSize(handle, size); }
int dx_filecommit(int handle) { return fileio::Commit(handle); }
int dx_filedup(int handle) { return fileio::Dup(handle); }
// Success gives 0, not the new handle as dx_filedup does.
int dx_filedup2(int handle1, int handle2) { return fileio::Dup2(handle1, handle2); }
// A successful call does not reset the number, so read it right after a failure and on the same
// thread.
int dx_fileerrno() { return fileio::LastErrno(); }
int dx_filefstat(int handle, DX_STAT* buffer) { return fileio::FStat(handle, buffer); }
int dx_filestat(const char* path, DX_STAT* buffer) { return fileio::Stat(path, buffer); }
int dx_fileisatty(int handle) { return fileio::IsATty(handle); }
// The range starts at the current file position, so seek first; nbytes of 0 reaches to the end of
// the file and beyond.
int dx_filelocking(int handle, int mode, long nbytes) { return fileio::Locking(handle, mode, nbytes); }
// Files are always untranslated: the previous mode is binary.
int dx_filesetmode(int, int) { return 0x8000; }
int dx_fileumask(int pmode) { return fileio::Umask(pmode); }
}
