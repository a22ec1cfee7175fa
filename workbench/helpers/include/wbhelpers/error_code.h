// Readable names of system error codes for messages: the number in decimal
// and hexadecimal and the header symbol of the Win32, WinSock, OLE or DAO
// family that names it.
#pragma once
#include <string>

namespace wb {

// "2 (0x2) 'Win32:ERROR_FILE_NOT_FOUND'"; -1 names the thread's last error.
// Each call returns a text of its own, so threads do not overwrite each other.
std::string FormatErrorCode(int code);

}  // namespace wb
