// Files the board reads or writes itself (plays, recordings, fax fonts): a
// name from a script or a profile is opened here, and only as a regular file
// that never waits on a FIFO or device, and the voice library takes the
// descriptor over. The names are the voice library's (ANSI code page).
#pragma once

// The voice library's handle, or -1 (errno set). 'flags' are the run-time
// library's (binary, access, create, truncate); a created file may be read
// and written by its owner.
int OpenBoardFile(const char* name, int flags);
