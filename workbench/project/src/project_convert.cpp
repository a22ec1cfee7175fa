// Conversion of project files of versions below 107: the version line, the
// default commands of the two pages and the database plug-in's path are
// brought up to date; every other line is copied. The new text replaces the
// file through a temporary file in its own folder, so a failure leaves the
// old file whole.
#include <cerrno>

#include "platform/debug.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "wbhelpers/archive.h"
#include "wbhelpers/project_files.h"
#include "wbhelpers/text_lines.h"
#include "wbproject/project_doc.h"

namespace wb {
namespace {

// Copies the lines up to the end of the file (a last line without its line
// end is not copied), converting the ones that changed between versions.
void ConvertLines(TextLineReader& in, TextLineWriter& out, const std::string& databasePlugin) {
  std::string page;
  try {
    for (;;) {
      std::string line = in.ReadLine();
      auto [key, value] = SplitKeyValue(line);
      if (key == "strFileVersion")
        line = key + "=" + std::to_string(kProjectFileVersion);
      else if (key == "Page")
        page = value;
      else if (key == "strCompile")
        line = key + "=" + (page == "Compiler Page" ? "compiler.EXE" : "engine.EXE");
      else if (line.find("dbplug.DLL") != std::string::npos)
        line = databasePlugin;
      out.WriteLine(line);
    }
  } catch (const ArchiveError& e) {
    if (e.cause() != kArchiveEndOfFile) throw;
  }
}

}  // namespace

bool CProjectDoc::ConvertOldProject(const std::string& path) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) return false;
  TextLineReader in(bytes);
  in.DetectBom();
  in.ResetLineCount();
  TextLineWriter out;
  ConvertLines(in, out, GetDatabasePluginPath());
  if (!plat::WriteFileAtomic(path, out.bytes())) {
    std::string text = plat::Format("Cannot open temporary file for converting the project, error %d",
                                    static_cast<int>(plat::ErrnoToWin(errno)));
    MessageBox(0, text.c_str(), "workbench", MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

}  // namespace wb
