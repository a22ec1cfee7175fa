// The maintenance procedures: open, recreate, refresh and save, built on
// runs of the profile configurator and the files it leaves. What they need
// of the windows comes through CProfileHost.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "configurator_run.h"

namespace profedit {

class CProfileHost {
 public:
  virtual ~CProfileHost() = default;
  // The Scan in Progress dialog over a started run; returns once the run
  // has ended and the user closed it.
  virtual void ShowProgress(CConfiguratorRun& run) = 0;
  // The Error Log window reloaded (opened when needed), the Scan Log reloaded when open.
  virtual void ShowErrorLogs() = 0;
  // Every open window reloaded from its file.
  virtual void ReloadOpenWindows() = 0;
  // The Profile window shown (brought to the top when open).
  virtual void ShowProfileWindow() = 0;
};

class CProfileRuns {
 public:
  CProfileRuns(CProfileHost& host, std::string programDir) : m_host(host), m_programDir(std::move(programDir)) {}

  // A run with the progress dialog or without; false after a failure that
  // has been shown.
  bool RunConfigurator(const std::vector<std::string>& args, bool progress);
  bool ListProfile(bool progress) { return RunConfigurator({"-l"}, progress); }
  bool RescanProfile(bool progress);
  bool RebuildProfile(const std::string& file, bool progress) { return RunConfigurator({"-d", "-l", "-c", file}, progress); }
  // The saved changes merged into the new scan (nothing to do without any).
  bool MergeChanges(bool progress);

  bool OpenProfile();
  // The confirmation, when asked for, is the caller's.
  bool RecreateProfile();
  // Rescan and merge; both well: all windows reloaded, else the error logs shown.
  bool RefreshProfile();
  // writeText writes the window's lines to the profile text. On failure the
  // profile text, change list and profile are put back and the user told.
  bool SaveProfile(const std::function<bool()>& writeText);

 private:
  CProfileHost& m_host;
  std::string m_programDir;
};

}  // namespace profedit
