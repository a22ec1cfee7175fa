/*
 * Carries out the procedures as chains of configurator runs and file copies in which a failing
 * step stops the ones after it. All runs go through RunConfigurator, which shows a failure before
 * it returns false. A rescan makes the new listing the baseline, and MergeChanges then applies the
 * saved changes to that baseline.
 */
#include "profile_runs.h"

#include "change_list.h"
#include "error_text.h"
#include "file_helpers.h"
#include "profile_files.h"
#include "summary.h"

namespace profedit {

bool CProfileRuns::RunConfigurator(const std::vector<std::string>& args, bool progress) {
  CConfiguratorRun run;
  if (!run.Start(m_programDir, args)) return false;
  if (progress) m_host.ShowProgress(run);
  const bool waited = run.Wait();
  // Written before the result is judged, so a failed run refreshes the summary too.
  WriteSummary();
  if (waited && run.ExitCode() == 0) return true;
  if (!waited || run.ExitCode() == kStillActive) ShowError("Internal error: Process still active.");
  // The run's output must be in the log before the log windows are reloaded.
  AppendFile(kProgressFile, kErrorLog);
  m_host.ShowErrorLogs();
  return ShowError("An error was reported. View the 'Error Log' for details.");
}

bool CProfileRuns::RescanProfile(bool progress) {
  // The copies wait for a good run, so a failed one leaves the old baseline and scan log in place.
  return RunConfigurator({"-d", "-s", "-l", "-i"}, progress) && CopyProfileFile(kProfileText, kScanBaseline) &&
         CopyProfileFile(kErrorLog, kScanLog);
}

bool CProfileRuns::MergeChanges(bool progress) {
  if (!ChangeListExists()) return true;
  return WriteMergeFile() && RebuildProfile(kMergeFile, progress);
}

bool CProfileRuns::OpenProfile() {
  if (!ListProfile(false)) return false;
  m_host.ShowProfileWindow();
  return true;
}

bool CProfileRuns::RecreateProfile() {
  if (!EraseChangeList() || !RescanProfile(true)) return false;
  m_host.ShowProfileWindow();
  m_host.ReloadOpenWindows();
  return true;
}

bool CProfileRuns::RefreshProfile() {
  const bool ok = RescanProfile(true) && MergeChanges(false);
  if (ok)
    m_host.ReloadOpenWindows();
  else
    m_host.ShowErrorLogs();
  return ok;
}

bool CProfileRuns::SaveProfile(const std::function<bool()>& writeText) {
  // Both files are backed up before writeText may touch the profile text; without a backup nothing
  // is written.
  const bool backedUp =
      CopyProfileFile(kProfileText, kProfileBackup) && (!ChangeListExists() || CopyProfileFile(kChangeList, kChangeListBackup));
  // A stale backup of the change list must not come back after a failure.
  if (backedUp && !ChangeListExists()) DeleteProfileFile(kChangeListBackup);
  if (backedUp) {
    // CreateChangeList compares the text on disk with the baseline, so the window's lines must be
    // written first.
    if (writeText() && CreateChangeList() && CopyProfileFile(kProfileText, kMergeFile) &&
        RebuildProfile(kMergeFile, false)) {
      m_host.ReloadOpenWindows();
      return true;
    }
    CopyProfileFile(kProfileBackup, kProfileText);
    if (ChangeListBackupExists())
      CopyProfileFile(kChangeListBackup, kChangeList);
    else
      EraseChangeList();
    // The files are back by now; this run rebuilds the profile itself from the old text.
    RebuildProfile(kProfileBackup, false);
  }
  return ShowError("Changes were not saved.");
}

}  // namespace profedit
