// The temporaries' one name shape, made and recognised in one place.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// ".~qel-<pid>-<sequence>.<base>", the base cut (at a character's start)
// so that the name stays within the file system's limit.
std::string TemporaryName(std::string_view base, unsigned long pid, unsigned long sequence);

}  // namespace plat
