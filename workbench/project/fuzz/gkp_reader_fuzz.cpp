// Any bytes as a project file: the reader either reads a project, which
// then writes back and reads again to the same values, or throws its
// archive failure.
#include <testing/fuzz_target.h>

#include <cstdlib>
#include <string_view>

#include "platform/debug.h"
#include "wbhelpers/archive.h"
#include "wbproject/project_file.h"

QEL_FUZZ_TARGET(gkp_reader, "../fuzz/gkp_reader_seeds") {
  static const bool quiet = (plat::SetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDOK; }), true);
  (void)quiet;
  wb::ProjectFile project;
  try {
    wb::ReadProjectFile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.gkp", project);
  } catch (const wb::ArchiveError&) {
    return 0;
  }
  std::string written = wb::WriteProjectFile(project);
  wb::ProjectFile again;
  wb::ReadProjectFile(written, "fuzz.gkp", again);
  if (wb::WriteProjectFile(again) != written) std::abort();
  return 0;
}
