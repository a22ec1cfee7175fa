// The process's registry of window classes (case-insensitive names).
#pragma once
#include "platform/window.h"
#include <string>

namespace plat::detail {

bool SameNameNoCase(const std::string& a, const std::string& b);
// A search name matches when absent or equal but for case.
bool NameMatches(const char* want, const std::string& have);
// The procedure of a registered class, or nullptr when there is none; 'name'
// receives the class name as registered.
WNDPROC LookupClass(const std::string& className, std::string* name, int* wndExtra);
// Registers the class with 'proc' unless a class of that name exists.
void EnsureClass(const std::string& className, WNDPROC proc);
// Called by the window table so a class with windows is not unregistered.
void CountClassWindow(const std::string& className, int delta);

}  // namespace plat::detail
