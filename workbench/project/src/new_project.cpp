/*
 * Sets up a new project on disk around an empty document. CreateNewProject first gives the
 * document its path, because the targets in the steps after it are built from the document's
 * folder and base name. It then saves, copies the support files, writes the master program and the
 * settings file, and saves again so that the entries those steps added reach the project file. The
 * document carries the state between the steps, and a failed copy travels to its caller as a false
 * return with the last error set.
 */
#include "wbproject/new_project.h"

#include <cerrno>
#include <filesystem>

#include "platform/debug.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "wbhelpers/archive.h"
#include "wbhelpers/error_code.h"
#include "wbhelpers/file_copy.h"
#include "wbhelpers/text_lines.h"

namespace fs = std::filesystem;

namespace wb {
namespace {

constexpr const char* kSupportFiles[] = {"Ani.ks", "Ani.kx", "Dnis.ks", "Dnis.kx"};
constexpr const char kLineDatabase[] = "LineConfig.mdb";

// Copies one support file under a new name, failing when the target exists,
// and leaves the copy writable whatever the installation's file was.
bool CopyNew(const std::string& from, const std::string& to) {
  // An empty result means the source was not found, so the error is set here and no copy is tried.
  std::string src = plat::ResolvePath(from);
  std::error_code ec;
  if (src.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  // With copy_options::none an existing target is an error and is not overwritten. The comma
  // expression runs only after a good copy: it adds the owner's write permission and then tests
  // the code that call left in ec.
  if (!fs::copy_file(src, to, fs::copy_options::none, ec) ||
      (fs::permissions(to, fs::perms::owner_write, fs::perm_options::add, ec), ec)) {
    // This is worked out before the remove below, which reuses ec. A target that was already there
    // belongs to the user and must not be deleted.
    const bool existed = ec == std::errc::file_exists;
    SetLastError(existed ? ERROR_FILE_EXISTS : plat::ErrnoToWin(ec.value()));
    if (!existed) fs::remove(to, ec);   // a copy cut short by a full disk is no database
    return false;
  }
  return true;
}

// A file of the new project that cannot be written ends the creation, told.
bool WriteOrReport(const std::string& path, const std::string& bytes) {
  // The caller reads errno straight after a failed write, so put no other call between the two.
  if (plat::WriteFileAtomic(path, bytes)) return true;
  ReportFileError(errno, false, path, "ProjectDoc");
  return false;
}

void WriteLines(TextLineWriter& out, std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) out.WriteLine(line);
}

}  // namespace

void ReportCopyError(const std::string& name) {
  std::string text = plat::Format("Error %s occurred while attempting to copy %s", FormatErrorCode(-1).c_str(),
                                  name.c_str());
  MessageBox(0, text.c_str(), "workbench", MB_OK | MB_ICONERROR);
}

void CopySupportFiles(const CProjectDoc& doc, const std::string& installDir) {
  const std::string& dir = doc.projectDir();
  std::string support = plat::JoinPath(installDir, "Support");
  // The database is renamed after the project: for base name "demo" the copy is demo.mdb, the name
  // DatabasePath() looks for at each save. The samples below keep their own names.
  if (!CopyNew(plat::JoinPath(support, kLineDatabase), plat::JoinPath(dir, doc.projectBaseName() + ".mdb")))
    ReportCopyError(kLineDatabase);
  for (const char* name : kSupportFiles)
    if (!CopyNew(plat::JoinPath(support, name), plat::JoinPath(dir, name))) ReportCopyError(name);
  if (!CopyDirectoryFiles(plat::JoinPath(installDir, "Prompts"), plat::JoinPath(dir, "Prompts")))
    ReportCopyError("Prompts");
}

bool WriteMasterProgram(CProjectDoc& doc) {
  const std::string& base = doc.projectBaseName();
  TextLineWriter out;
  WriteLines(out, {"# This program is required for every project.", "# It is used to assign programs to trunks.",
                   "# Deleting or modifying it may cause your project to not run properly.", "program",
                   "\tMaster(\"" + base + "\");", "endprogram"});
  if (!WriteOrReport(plat::JoinPath(doc.projectDir(), base + "_master.ks"), out.bytes())) return false;
  // A target containing ".gkp" makes AddFile append the entry to the end of the list. During
  // creation the settings name is still empty here, so the requested mirror of the plug-ins
  // returns without writing.
  doc.AddFile(base + "_master.ks", doc.pathName(), true);
  return true;
}

bool WriteSettingsFile(CProjectDoc& doc, const std::string& installDir) {
  const std::string& base = doc.projectBaseName();
  // Must come before settingsPath() is used below, since this call is what computes that path.
  doc.SetSettingsFilename(base + ".pym");
  std::string plugin = CProjectDoc::GetDatabasePluginPath();
  std::string functions = installDir + "\\Functions";
  TextLineWriter out;
  out.WriteLine("[AutoStart]");
  // The "INVALID.dll" placeholder is kept out of the settings file, though it is still added to
  // the project's entries further down.
  if (plugin != CProjectDoc::kInvalidPlugin) WriteLines(out, {"[RLLs]", "RLL1=" + plugin});
  WriteLines(out, {"[FunFileDirs]", "Dir1=.\\", "Dir2=.\\Functions", "Dir3=" + functions, "[IncludeFileDirs]",
                   "Dir1=.\\", "Dir2=.\\Functions", "Dir3=" + functions, "[PymBox]", "Show=1", "ShowTime=1",
                   "[GUI]", "ShowCtlPanel=0", "StopIfNoTasks=1", "EnableDialogs=0", "ConfirmStop=0"});
  if (!WriteOrReport(plat::ResolveForCreate(doc.settingsPath()), out.bytes())) return false;
  // The file above already lists the plug-in: the mirror need not be rewritten.
  doc.AddFile(plugin, "", false);
  if (plugin == CProjectDoc::kInvalidPlugin)
    MessageBox(0,
               "The required dbplug registry setting was not found.  The project will not run properly without it.",
               "workbench", MB_OK | MB_ICONWARNING);
  return true;
}

bool CreateNewProject(CProjectDoc& doc, const std::string& projectPath, const std::string& installDir) {
  doc.SetProjectPath(projectPath);
  // No database has been copied yet at this point, so in a fresh folder this save skips the
  // Programs table. The last save finds the copied database and fills it.
  if (!doc.OnSaveDocument(doc.pathName())) return false;
  CopySupportFiles(doc, installDir);
  if (!WriteMasterProgram(doc) || !WriteSettingsFile(doc, installDir)) return false;
  return doc.SaveProject();
}

}  // namespace wb
