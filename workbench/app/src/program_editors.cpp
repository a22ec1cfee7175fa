/*
 * Adapts the program editor's view and its ProgramDoc to the shell's ProgramDocument interface,
 * and serves the view as its host. Open and Create build a ProgramEditDocument that owns both
 * objects; shell calls on it go to one or the other, while the view reaches the application
 * through the ProgramEditHost side of CProgramEditors. CProgramEditors keeps no list of documents,
 * but each document holds a reference to it, so it must outlive them. The frame, project, build
 * controller and debugger are looked up at each call and may be null, in which case the call does
 * nothing or gives a neutral answer.
 */
#include "program_editors.h"

#include <optional>

#include "build_controller.h"
#include "editor/editor_messages.h"
#include "editor/font_list.h"
#include "editor/source_ops.h"
#include "editor_options_dialog.h"
#include "file_dialogs.h"
#include "help.h"
#include "main_frame.h"
#include "platform/debug.h"
#include "platform/text.h"
#include "wbhelpers/file_identity.h"
#include "wbproject/project_doc.h"
#include "wbshell/installation.h"
#include "workbench_app.h"

namespace wb {
namespace {

constexpr char kSaveAsFilter[] =
    "All Files (*.*)|*.*|Text Files (*.ks; *.fun; *.inc; *.dec; *.kl; *.txt; *.log)|*.ks; *.fun; *.inc; *.dec; *.kl; "
    "*.txt; *.log||";
constexpr char kUnicode[] = "Unicode";
constexpr char kAnsi[] = "ANSI";

// The main menu's application commands as the window's own.
std::optional<AppCommand> AppCommandOf(int command) {
  // Commands other than these three give nullopt, which RunCommand and WindowCommandState take to
  // mean that the command is not an application command.
  switch (command) {
    case kCmdCompileApplication: return AppCommand::Compile;
    case kCmdRunApplication: return AppCommand::Run;
    case kCmdDebugApplication: return AppCommand::Debug;
    default: return std::nullopt;
  }
}

// The editor's document and its window, which it outlives.
class ProgramEditDocument : public ProgramDocument {
 public:
  ProgramEditDocument(std::unique_ptr<ProgramDoc> doc, ProgramEditHost& host)
      : doc_(std::move(doc)), host_(host), view_(std::make_unique<ProgramEditView>(*doc_, host)) {
    view_->setObjectName("programEdit");
    view_->InitialUpdate();
  }
  ~ProgramEditDocument() override { view_.reset(); }

  QWidget* view() override { return view_.get(); }
  std::string path() const override { return doc_->GetPathName(); }
  bool modified() const override { return doc_->IsModified(); }
  // Keeps the encoding the document already has; the encoding is chosen in
  // CProgramEditors::SaveAs.
  bool Save(const std::string& path) override { return doc_->SaveAs(path, doc_->Unicode()); }
  // A negative line is taken as 0, so -1 goes to the same place as 0.
  void GotoLine(int line) override { view_->GotoLine(line < 0 ? 0 : line); }
  void ClearErrorMarks() override { view_->Marks().Clear(); }
  void ReadErrorFile() override { view_->Marks().ReadErrorFile(doc_->GetPathName()); }
  // An edit like any other: it marks the document modified and can be undone.
  void InsertText(int column, int line, const std::string& text) override {
    doc_->Execute(std::make_unique<editor::CInsertOp<char16_t>>(column, line, plat::Utf8ToU16(text)));
  }
  // Replaces the whole text directly on the document, not through Execute as InsertText does. The
  // order matters: line states are computed over the new line count, so the text must be in first,
  // and the views are told only once text, states and modified flag agree. The scroll to 0, 0
  // drops a position that belonged to the old text.
  void SetText(const std::string& text) override {
    doc_->Clear();
    doc_->InsertText(0, 0, plat::Utf8ToU16(text));
    doc_->UpdateLineStates(0, doc_->GetLineCount());
    doc_->SetModified(true);
    doc_->UpdateAllViews(nullptr, 0, nullptr);
    view_->ScrollTo(0, 0);
  }
  void ApplySettings(const EditorSettings& settings, const TextColors&) override { view_->ApplySettings(settings); }
  bool SaveDocument() override { return view_->SaveDocument(); }
  bool CommandEnabled(int command) override { return view_->DocumentCommandEnabled(command); }
  // Three routes: the options dialog belongs to the host, compile, run and debug go to the view as
  // an AppCommand, and whatever remains is passed on as a document command.
  void RunCommand(int command) override {
    if (command == kCmdEditorOptions) host_.EditorOptions();
    else if (std::optional<AppCommand> app = AppCommandOf(command)) view_->RunCommand(*app);
    else view_->RunDocumentCommand(command);
  }
  // Answers only for the options command and the three application commands. For others it returns
  // false and leaves 'state' as it was, so a caller must check the result before reading it.
  bool WindowCommandState(int command, CommandState& state) override {
    if (command == kCmdEditorOptions) {
      state.enabled = true;
      return true;
    }
    std::optional<AppCommand> app = AppCommandOf(command);
    if (!app) return false;
    const AppCommandState own = view_->CommandState(*app);
    state = {own.enabled, own.text};
    return true;
  }
  void Activated() override { view_->ShowPosition(); }
  bool CheckDisk() override { return view_->CheckDisk(); }
  bool Print(QPrinter& printer) override { return view_->Print(printer, false); }
  bool ReadOnly() const override { return view_->ReadOnly(); }
  bool Overwrite() const override { return editor::ViewSettings().overwrite; }

 private:
  // Must stay declared before view_: members are initialised in declaration order, and the view is
  // built from *doc_.
  std::unique_ptr<ProgramDoc> doc_;
  ProgramEditHost& host_;
  std::unique_ptr<ProgramEditView> view_;
};

}  // namespace

std::unique_ptr<ProgramDocument> CProgramEditors::Open(const std::string& path, DocType) {
  auto doc = std::make_unique<ProgramDoc>();
  // Loading comes before the view is made, so a file that fails to load gives a null result and no
  // editor window.
  if (!doc->OnOpenDocument(path)) return nullptr;
  return std::make_unique<ProgramEditDocument>(std::move(doc), *this);
}

std::unique_ptr<ProgramDocument> CProgramEditors::Create(DocType) {
  return std::make_unique<ProgramEditDocument>(std::make_unique<ProgramDoc>(), *this);
}

// Returns a reference, so the colours used while there is no frame have to live in a member and
// not in a local.
const TextColors& CProgramEditors::Colours() { return app_.frame() ? app_.frame()->textColors() : fallback_; }

bool CProgramEditors::Busy() {
  // One snapshot serves both tests; a debugging session counts as busy even when no build is
  // running.
  const ShellState state = app_.state();
  return state.busy || state.debugging;
}

bool CProgramEditors::ProjectOpen() { return app_.project() != nullptr; }

bool CProgramEditors::ProjectHasFile(const std::string& title) {
  if (!app_.project()) return false;
  for (const std::string& entry : app_.project()->entries())
    if (plat::IEquals(entry, title)) return true;
  return false;
}

void CProgramEditors::Build(AppCommand command, const std::string& title) {
  if (!app_.build()) return;
  const BuildTarget target{title, false};
  CBuildSequence& sequence = app_.build()->sequence();
  switch (command) {
    case AppCommand::Compile: sequence.OnCompile(target); break;
    case AppCommand::Run:
      // Run alone has this check first; when the settings are not ready, the command ends here
      // without starting the sequence.
      if (CBuildController::RunSettingsReady()) sequence.OnRun(target);
      break;
    case AppCommand::Debug: sequence.OnDebug(target); break;
  }
}

void CProgramEditors::ShowPosition(const QString& text) {
  if (!app_.frame()) return;
  app_.frame()->ShowPaneText(text);
  // Command states are refreshed along with the position text, so each position report also brings
  // the frame's document commands up to date.
  app_.frame()->UpdateDocumentCommands();
}

void CProgramEditors::SaveAs(ProgramDoc& doc) {
  // The document's own format first.
  const QStringList formats = doc.Unicode() ? QStringList{kUnicode, kAnsi} : QStringList{kAnsi, kUnicode};
  CDlgCustomFileSaveAs dialog(formats, QString::fromStdString(doc.OpeningPath()), kSaveAsFilter);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = dialog.selectedFiles().first().toStdString();
  // One file, one document: another window's file is that window's to save.
  const ProgramDocument* other = app_.frame() ? app_.frame()->FindFile(path) : nullptr;
  // A match on the document's own path is allowed, so saving a file over itself goes through. With
  // a.ks and b.ks both open, saving a.ks as b.ks finds the other window and stops before anything
  // is written.
  if (other && !SameFile(other->path(), doc.GetPathName())) {
    editor::ShowMessage(plat::Format("%s is open in another window. Close that window first, or choose another name.",
                                     path.c_str()),
                        MB_OK | MB_ICONWARNING);
    return;
  }
  // The format string picked in the dialog decides the encoding: "Unicode" passes true, "ANSI"
  // passes false.
  doc.SaveAs(path, dialog.format() == kUnicode);
  if (app_.frame()) app_.frame()->RefreshDocumentTitles();
}

void CProgramEditors::EditorOptions() {
  CMainFrame* frame = app_.frame();
  if (!frame) return;
  editor::CSourceFontList fonts;
  fonts.Enumerate();
  QStringList names;
  for (const QString& family : fonts.Families())
    if (!family.isEmpty()) names << family;
  // Gives the dialog at least one name to list when no usable font family was found.
  if (names.isEmpty()) names << QStringLiteral("Font not found");
  CEditorOptionsDlg dialog(frame, frame->editorSettings(), names);
  if (dialog.exec() == QDialog::Accepted) frame->SetEditorSettings(dialog.settings());
}

void CProgramEditors::ShowHelp() { wb::ShowHelp(kHelpProgramEditor); }

bool CProgramEditors::ToggleBreakpoint(const std::string& path, int line) {
  // The debugger is a registered service that can be absent; the answer is then false, as it is in
  // HasBreakpoint.
  DebuggerClient* debugger = Debugger();
  return debugger && debugger->ToggleFileBreakpoint(path, line);
}

bool CProgramEditors::HasBreakpoint(const std::string& path, int line) {
  DebuggerClient* debugger = Debugger();
  return debugger && debugger->HasFileBreakpoint(path, line);
}

}  // namespace wb
