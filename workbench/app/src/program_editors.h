// The program editor as the shell's editor: program files open in the
// editor window, whose compile, run and debug commands go to the build
// sequence. Every document type opens in it.
#pragma once
#include "progeditqt/program_edit_view.h"
#include "shell_services.h"

namespace wb {

class CWorkbenchApp;

class CProgramEditors : public ProgramEditors, public ProgramEditHost {
 public:
  explicit CProgramEditors(CWorkbenchApp& app) : app_(app) {}

  std::unique_ptr<ProgramDocument> Open(const std::string& path, DocType type) override;
  std::unique_ptr<ProgramDocument> Create(DocType type) override;

  // ProgramEditHost
  const TextColors& Colours() override;
  bool Busy() override;
  bool ProjectOpen() override;
  bool ProjectHasFile(const std::string& title) override;
  void Build(AppCommand command, const std::string& title) override;
  void ShowPosition(const QString& text) override;
  void SaveAs(ProgramDoc& doc) override;
  void EditorOptions() override;
  void ShowHelp() override;
  bool ToggleBreakpoint(const std::string& path, int line) override;
  bool HasBreakpoint(const std::string& path, int line) override;

 private:
  CWorkbenchApp& app_;
  TextColors fallback_ = TextColors::Defaults(0xFFFFFF);
};

}  // namespace wb
