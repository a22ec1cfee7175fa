// The open project: its file list, its option pages, the names that tie it
// to its settings file and line database, and the upkeep of both at changes
// and saves. Windows reach it through the hooks; messages go through the
// platform's message-box hook.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "wbproject/project_file.h"
#include "wbproject/project_tree.h"

namespace wb {

class CProjectDoc {
 public:
  static constexpr int kMaxPlugins = 40;
  static constexpr const char kInvalidPlugin[] = "INVALID.dll";

  // Asked before a program is removed (the "Delete Application" dialog and
  // its do-not-ask-again setting live with the window); true goes on.
  std::function<bool(const std::string& program)> confirmRemoveProgram;

  // Offers the conversion of an old file, loads it and takes its path.
  bool OnOpenDocument(const std::string& path);
  // Rewrites the Programs table of the line database, then the project file.
  bool OnSaveDocument(const std::string& path);
  void OnCloseDocument();
  bool SaveProject() { return OnSaveDocument(pathName_); }

  void SetProjectPath(const std::string& fullPath);
  void RebuildTree();
  void AddFile(const std::string& entry, const std::string& target, bool rewriteSettings);
  void RemoveFile(const std::string& entry);
  bool FindItemByName(const std::string& name) const;
  int CountPlugins() const;
  bool GetPlugin(int n, std::string& out) const;
  // Mirrors the plug-ins into the settings file's [RLLs]; a write that
  // failed is shown, and false.
  bool WritePluginSettings();
  void ReadPluginSettings();
  // The database plug-in from the installation's values (the machine's QEL key
  // first), or "INVALID.dll".
  static std::string GetDatabasePluginPath();
  // Rewrites an old project file in place (through a temporary file).
  static bool ConvertOldProject(const std::string& path);

  const std::vector<std::string>& entries() const { return file_.entries; }
  const ProjectFile& file() const { return file_; }
  CPageCompiler& compilerPage() { return file_.compilerPage; }
  CPageCompiler& runtimePage() { return file_.runtimePage; }
  const std::string& projectBaseName() const { return file_.szProjectBaseName; }
  const std::string& projectDir() const { return projectDir_; }
  const std::string& settingsFilename() const { return file_.szSettingsFilename; }
  const std::string& settingsPath() const { return settingsPath_; }
  void SetSettingsFilename(const std::string& name);
  const std::string& pathName() const { return pathName_; }
  const std::string& title() const { return title_; }
  bool modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  const ProjectTree& tree() const { return tree_; }
  ProjectTree& tree() { return tree_; }
  const std::string& pluginFolderName() const { return pluginFolder_; }
  // The line database: base name and ".mdb" in the project folder.
  std::string DatabasePath() const;

 private:
  bool UpdateProgramsTable();
  bool LoadFile(const std::string& path);

  ProjectFile file_;
  std::string projectDir_;
  std::string settingsPath_;
  std::string pathName_;
  std::string title_;
  std::string pluginFolder_ = "RLLs";
  bool modified_ = false;
  ProjectTree tree_;
};

}  // namespace wb
