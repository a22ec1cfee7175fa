/*
 * Runs the main window: it opens profile files as MDI windows, hands opening, saving, refreshing
 * and recreating to m_runs, and shows the results. A window is found by its file's full path in
 * the initial folder, and several windows may share one document. Commands that would lose edits
 * go through SaveModified first and stop when it returns false. File names are used relative to
 * the initial working folder, so that folder is restored after a file dialog.
 */
#include "prof_edit_app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include "confirm_dialogs.h"
#include "dialog_ids.h"
#include "edit_profile_dialog.h"
#include "error_text.h"
#include "export_dialog.h"
#include "file_helpers.h"
#include "inikeys/profile_folder.h"
#include "platform/path.h"
#include "platform/process.h"
#include "profile_export.h"
#include "progress_dialog.h"

namespace profedit {
namespace {

constexpr const char kImportFilter[] = "Proflie Files (*.ovp);;All Files (*)";

// A failure is reported but not fatal: the caller then gets an empty string.
std::string CurrentDir(const char* failFormat) {
  const QString dir = QDir::currentPath();
  if (dir.isEmpty()) ShowError(Printf(failFormat, LastErrorText().c_str()));
  return dir.toLocal8Bit().toStdString();
}

std::string DefaultProgramDir() { return plat::DirName(plat::ExecutablePath()); }

// The wait cursor for as long as it lives.
struct WaitCursor {
  // Qt stacks override cursors, so each one set needs one restore; the destructor does this on
  // early returns too.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CProfEditApp::CProfEditApp(std::string programDir)
    : m_initialDir(CurrentDir("Unable to determine initial working directory. %s")),
      m_dialogDir(m_initialDir),
      m_runs(*this, programDir.empty() ? DefaultProgramDir() : programDir),
      m_area(new QMdiArea(this)) {
  setObjectName("101");
  setWindowTitle("Configure Profile");
  setCentralWidget(m_area);
  resize(900, 640);
  CreateActions();
  CreateStatusBar();
  BuildMenus(false);
  connect(m_area, &QMdiArea::subWindowActivated, this, [this] { OnSubWindowActivated(); });
  // The hook keeps a pointer to this window, so the destructor must clear it.
  editor::SetCaretStatusHook([this](const std::string& text) {
    if (m_caretPane) m_caretPane->setText(QString::fromLocal8Bit(text));
  });
  // The commands' states follow the windows while idle, so that keys of
  // commands enabled meanwhile (Save after typing) work.
  auto* idle = new QTimer(this);
  connect(idle, &QTimer::timeout, this, [this] {
    UpdateCommands();
    UpdateStatus();
  });
  // Four updates a second.
  idle->start(250);
}

CProfEditApp::~CProfEditApp() {
  editor::SetCaretStatusHook(nullptr);
  // The frames go after this object's part: no activation reaches it then.
  m_area->disconnect(this);
  // Closing without questions: the windows' documents go with their frames.
  for (QMdiSubWindow* w : m_area->subWindowList()) static_cast<CChildFrame*>(w)->SetCloseCheck(nullptr);
}

// Shows the window before a question or a run can open a dialog over it. The result is true even
// when the user declines to create a profile or opening one fails.
bool CProfEditApp::InitInstance() {
  plat::RemoveStaleTemporaries(m_initialDir);
  show();
  // A listing here, or the profile Velim.INI names, which the configurator
  // lists: either is the profile to show.
  if (FileExists(kProfileText) || ini_key::HoldsProfile(ini_key::NamedProfileFolder())) {
    OpenProfile();
    // An existing baseline is left as it is; the profile text is copied only where there is none.
    if (!FileExists(kScanBaseline)) CopyProfileFile(kProfileText, kScanBaseline);
  } else if (AskYesNo("No profile was detected. Would you like to create one?")) {
    // No confirmation, as the user has just agreed and no profile was found that could be erased.
    RecreateProfile(false);
  }
  UpdateCommands();
  return true;
}

std::string CProfEditApp::FullPath(const char* file) const { return plat::JoinPath(m_initialDir, file); }

// When a document has several windows, this gives the first in the area's list. Null means that
// the file is not open.
CChildFrame* CProfEditApp::FindWindow(WindowKind kind) const {
  const std::string path = FullPath(WindowFileOf(kind).file);
  for (QMdiSubWindow* w : m_area->subWindowList()) {
    auto* frame = static_cast<CChildFrame*>(w);
    if (frame->Document()->GetPathName() == path) return frame;
  }
  return nullptr;
}

// Brings the file's window to the front, making it if needed. For an open window, readOnly counts
// only together with reload; for a new one it also picks the template, so only the editable
// profile gets a CProfEditView. Null means that the file could not be opened.
CChildFrame* CProfEditApp::ShowWindowFile(WindowKind kind, bool reload, bool readOnly) {
  const WindowFile& file = WindowFileOf(kind);
  const std::string path = FullPath(file.file);
  CChildFrame* frame = FindWindow(kind);
  if (frame) {
    CVelimTextDoc* doc = frame->Document();
    if (reload) {
      // Reloading goes into the same document, so all its windows keep their document pointer and
      // show the new text.
      doc->OnOpenDocument(path);
      doc->m_bReadOnly = readOnly;
      doc->SetTitle(file.title);
      RetitleFrames(doc);
    }
    doc->UpdateAllViews(nullptr, 0, nullptr);
    m_area->setActiveSubWindow(frame);
    // Called directly as well, since Qt sends no activation signal when the window is already the
    // active one.
    OnSubWindowActivated();
    return frame;
  }
  const CDocTemplate& docTemplate = TemplateOf(readOnly ? TemplateKind::Text : TemplateKind::Profile);
  std::unique_ptr<CVelimTextDoc> doc = docTemplate.makeDoc();
  // The document is opened before a frame exists, so a failure leaves no empty window behind.
  if (!doc->OnOpenDocument(path)) return nullptr;
  doc->m_bReadOnly = readOnly;
  doc->SetTitle(file.title);
  frame = AddFrame(docTemplate, std::move(doc), file.command);
  OnSubWindowActivated();
  return frame;
}

// Serves both first windows and further ones of an open document. The command number is kept as
// the object name, from which OnWindowNew reads it back for the next window.
CChildFrame* CProfEditApp::AddFrame(const CDocTemplate& docTemplate, std::shared_ptr<CVelimTextDoc> doc, int command) {
  auto* frame = new CChildFrame(docTemplate, std::move(doc));
  frame->setObjectName(QString::number(command));
  frame->SetCloseCheck([this, frame] { return CanCloseFrame(frame); });
  m_area->addSubWindow(frame);
  // Must follow addSubWindow, because FramesOf looks through the area's list. A second window
  // turns the titles into ":1" and ":2".
  RetitleFrames(frame->Document());
  frame->View()->OnInitialUpdate();
  frame->show();
  m_area->setActiveSubWindow(frame);
  return frame;
}

// A closing frame is still in the area's list, so callers pass it as leaving to have it left out.
std::vector<CChildFrame*> CProfEditApp::FramesOf(const CVelimTextDoc* doc, const CChildFrame* leaving) const {
  std::vector<CChildFrame*> frames;
  for (QMdiSubWindow* w : m_area->subWindowList()) {
    auto* frame = static_cast<CChildFrame*>(w);
    if (frame != leaving && frame->Document() == doc) frames.push_back(frame);
  }
  return frames;
}

// Numbers start at 1 and follow the area's list. When one of two windows leaves, the other gets 0
// and so its plain title back.
void CProfEditApp::RetitleFrames(const CVelimTextDoc* doc, const CChildFrame* leaving) {
  std::vector<CChildFrame*> frames = FramesOf(doc, leaving);
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i]->UpdateTitle(frames.size() > 1 ? static_cast<int>(i) + 1 : 0);
}

// Only the last window of a modified profile asks about its changes.
bool CProfEditApp::CanCloseFrame(CChildFrame* frame) {
  // The frame itself is left out, so an empty result means that no other window holds the
  // document.
  const bool last = FramesOf(frame->Document(), frame).empty();
  if (last && frame->Template().kind == TemplateKind::Profile && frame->Document()->IsModified() && !SaveModified())
    return false;
  RetitleFrames(frame->Document(), frame);
  return true;
}

void CProfEditApp::OnWindowNew() {
  CChildFrame* active = ActiveFrame();
  if (!active) return;
  // The new frame shares ownership of the document, which therefore lives until its last window is
  // gone.
  AddFrame(active->Template(), active->SharedDocument(), active->objectName().toInt());
  OnSubWindowActivated();
}

// Minimised windows in rows along the bottom of the area, left to right.
void CProfEditApp::ArrangeIcons() {
  const QRect area = m_area->viewport()->rect();
  // This is the lower left corner of the next icon. QRect::bottom() is the last row inside the
  // area, hence the 1.
  QPoint at(area.left(), area.bottom() + 1);
  int rowHeight = 0;
  for (QMdiSubWindow* w : m_area->subWindowList()) {
    if (!w->isMinimized()) continue;
    const QSize size = w->size();
    // In an area 500 wide, icons of 200 go to x 0 and 200; a third would end at 600 and starts a
    // new row. The first test lets an icon wider than the area stay alone in its row instead of
    // leaving an empty one.
    if (at.x() > area.left() && at.x() + size.width() > area.right() + 1) {
      at = QPoint(area.left(), at.y() - rowHeight);
      rowHeight = 0;
    }
    // A row is as high as its tallest icon, so the next row up clears all of them.
    rowHeight = std::max(rowHeight, size.height());
    w->move(at.x(), at.y() - size.height());
    at.rx() += size.width();
  }
}

// The current window also while the main window itself is not active.
CChildFrame* CProfEditApp::ActiveFrame() const { return static_cast<CChildFrame*>(m_area->currentSubWindow()); }

CProfEditView* CProfEditApp::ActiveProfileView() const {
  CChildFrame* frame = ActiveFrame();
  return frame ? frame->ProfileView() : nullptr;
}

void CProfEditApp::ShowProfileWindow() { ShowWindowFile(WindowKind::Profile, false, false); }

// Windows that are not open stay closed. Each reload also activates its window, so the Profile
// window comes last to end up in front.
void CProfEditApp::ReloadOpenWindows() {
  for (WindowKind kind : {WindowKind::ResourceSummary, WindowKind::SavedChanges, WindowKind::ErrorLog, WindowKind::ScanLog})
    if (FindWindow(kind)) ShowWindowFile(kind, true, true);
  if (FindWindow(WindowKind::Profile)) ShowWindowFile(WindowKind::Profile, true, false);
}

// The error log is opened if needed, while the scan log is reloaded only if it is already open,
// and then ends up in front.
void CProfEditApp::ShowErrorLogs() {
  ShowWindowFile(WindowKind::ErrorLog, true, true);
  if (FindWindow(WindowKind::ScanLog)) ShowWindowFile(WindowKind::ScanLog, true, true);
}

void CProfEditApp::ShowProgress(CConfiguratorRun& run) {
  CProgessDlg dialog(this, run);
  dialog.exec();
}

bool CProfEditApp::OpenProfile() {
  WaitCursor wait;
  return m_runs.OpenProfile();
}

bool CProfEditApp::RecreateProfile(bool confirm) {
  if (confirm) {
    CRecreateProfileDialog dialog(this);
    // Escape gives 0 and also counts as a refusal.
    if (dialog.exec() != kButtonDiscard) return false;
  }
  // Set only after the question is answered, so the dialog itself has a normal cursor.
  WaitCursor wait;
  const bool ok = m_runs.RecreateProfile();
  UpdateCommands();
  return ok;
}

// True means that the caller may go on: there was nothing to save, the save worked or the user
// discarded the changes. A failed save returns false, so the caller stops and the edits stay in
// the window.
bool CProfEditApp::SaveModified() {
  CProfEditView* view = FindWindow(WindowKind::Profile) ? FindWindow(WindowKind::Profile)->ProfileView() : nullptr;
  if (!view || !view->GetProfileDoc()->IsModified()) return true;
  CUnsavedChangesDialog dialog(this);
  const int result = dialog.exec();
  switch (result) {
    case kButtonSave:
      return SaveProfile();
    case kButtonDiscard:
      // Only the mark is cleared, not the text; it keeps later close checks from asking again.
      view->GetProfileDoc()->SetModified(false);
      return true;
    case kButtonCancel:
    // Escape or the close box ends the dialog with Rejected, which is handled like Cancel.
    case QDialog::Rejected:
      return false;
    default:
      return ShowError(Printf("Internal error, unexpected result from 'Unsaved Changes' dialog %d.", result));
  }
}

bool CProfEditApp::OnFileRefresh() {
  if (!SaveModified()) return false;
  WaitCursor wait;
  const bool ok = m_runs.RefreshProfile();
  // The window is looked up after the run instead of being kept from before it, and may be absent.
  if (CChildFrame* frame = FindWindow(WindowKind::Profile)) frame->Document()->UpdateAllViews(nullptr, 0, nullptr);
  return ok;
}

// Needs an open Profile window, since the text to save comes from its document.
bool CProfEditApp::SaveProfile() {
  CChildFrame* frame = FindWindow(WindowKind::Profile);
  if (!frame) return false;
  WaitCursor wait;
  auto* doc = static_cast<CProfEditDoc*>(frame->Document());
  // Writing the file is passed in as a function, so it happens at the point the run chooses; a
  // false result from the run leaves the document marked as modified.
  const bool ok = m_runs.SaveProfile([&] { return doc->WriteProfileText(kProfileText); });
  if (ok) {
    // The window may have been reloaded: look it up again.
    if (CChildFrame* now = FindWindow(WindowKind::Profile)) {
      now->Document()->SetModified(false);
      now->Document()->UpdateAllViews(nullptr, 0, nullptr);
    }
  }
  UpdateCommands();
  return ok;
}

// A file dialog can change the process's working folder, but names such as kProfileText are used
// without a folder and would then point elsewhere. The chosen folder is remembered only for the
// next dialog.
void CProfEditApp::AfterFileDialog(const std::string& chosen) {
  m_dialogDir = plat::DirName(chosen);
  if (!QDir::setCurrent(QString::fromLocal8Bit(m_initialDir)))
    ShowError(Printf("Unable to set working directory to '%s'. %s", m_initialDir.c_str(), LastErrorText().c_str()));
}

bool CProfEditApp::OnFileExport() {
  if (!SaveModified()) return false;
  CExportDialog dialog(this, QString::fromLocal8Bit(m_dialogDir));
  if (dialog.exec() != QDialog::Accepted) return false;
  WaitCursor wait;
  const std::string file = dialog.FileName();
  AfterFileDialog(file);
  // Exporting the saved changes needs no Profile window; exporting the whole profile takes the
  // text from that window's document and fails without one.
  if (!dialog.EntireProfile()) return ExportSavedChanges(file);
  CChildFrame* frame = FindWindow(WindowKind::Profile);
  return frame && ExportProfileText(*frame->Document(), file);
}

// Import works on the active window, so it returns false while a text window is in front or no
// window is open.
bool CProfEditApp::OnImport() {
  CProfEditView* view = ActiveProfileView();
  if (!view) return false;
  const QString chosen = QFileDialog::getOpenFileName(this, "Import file", QString::fromLocal8Bit(m_dialogDir),
                                                      kImportFilter, nullptr, QFileDialog::ReadOnly);
  if (chosen.isEmpty()) return false;
  const std::string file = chosen.toLocal8Bit().toStdString();
  AfterFileDialog(file);
  return view->ImportFile(file);
}

int CProfEditApp::OnEditMultipleIds() {
  // The Profile window's view also while a log window is on top.
  CChildFrame* profile = FindWindow(WindowKind::Profile);
  CProfEditView* view = profile ? profile->ProfileView() : nullptr;
  CEditProfileDlg dialog(this, view);
  // The dialog's lists come from the saved file, while its edits go to the view; view is null when
  // the Profile window is closed.
  const int result = dialog.DoModal(kProfileText);
  if (view) view->viewport()->update();
  return result;
}

// Asks once for the whole program; Cancel or a failed save keeps the main window open.
void CProfEditApp::closeEvent(QCloseEvent* event) {
  if (!SaveModified()) {
    event->ignore();
    return;
  }
  // The question has been answered, so the frames' own checks are removed and cannot ask again or
  // block the shutdown.
  for (QMdiSubWindow* w : m_area->subWindowList()) static_cast<CChildFrame*>(w)->SetCloseCheck(nullptr);
  QMainWindow::closeEvent(event);
}

}  // namespace profedit
