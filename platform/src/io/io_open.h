// Openers behind CreateFile, by kind of name.
#pragma once
#include "platform/wintypes.h"
#include <string>

namespace plat {
HANDLE OpenPipeClient(const std::string& local, DWORD access);
HANDLE OpenMailslotWriter(const std::string& local);
HANDLE OpenPlainFile(const char* name, DWORD access, DWORD disposition);
}  // namespace plat
