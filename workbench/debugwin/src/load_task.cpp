/*
 * Turns what was typed for loading a task into an argument list and a program name without its
 * extension.
 */
#include "debugwin/load_task.h"

#include "platform/path.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kPathLimit = 260;

}  // namespace

std::vector<std::u16string> LoadTaskArguments(const std::array<std::u16string, kLoadTaskArgFields>& fields) {
  std::size_t count = 0;
  // Only trailing empty fields are dropped: "a", "", "b", "" gives three arguments, so "b" keeps
  // its position.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!fields[i].empty()) count = i + 1;
  return {fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::u16string LoadTaskProgramName(const std::u16string& typed, const std::string& cwd) {
  std::u16string name = typed;
  if (name.find(u".kx") == std::u16string::npos) name += u".kx";
  std::string path = plat::NormalizeSeparators(plat::U16ToUtf8(name));
  if (path.empty() || path[0] != '/') path = plat::JoinPath(cwd, path);
  // A path over the limit is given up in favour of the typed name, cut to 260 units.
  std::u16string full = path.size() <= kPathLimit ? plat::Utf8ToU16(path) : name.substr(0, kPathLimit);
  std::size_t kx = full.find(u".kx");
  // With "/work" as cwd, "demo" becomes "/work/demo.kx" and is returned as "/work/demo".
  return kx == std::u16string::npos ? full : full.substr(0, kx);
}
