// The files the editor and the configurator share in the working folder,
// and the windows that show them.
#pragma once

namespace profedit {

// These names carry no folder, so they are resolved against the current working folder.
inline constexpr const char kProfileText[] = "profcli.txt";
inline constexpr const char kErrorLog[] = "profcli.log";
// The profile text as it stood after the last successful rescan; the change list is made by
// comparing the edited text with it.
inline constexpr const char kScanBaseline[] = "ProfileScan.txt";
inline constexpr const char kScanLog[] = "ProfileScan.log";
inline constexpr const char kChangeList[] = "ProfileDelta.txt";
inline constexpr const char kProfileBackup[] = "ProfileBackup.txt";
inline constexpr const char kChangeListBackup[] = "ProfileDeltaBackup.txt";
// Input for a rebuild: MergeChanges and SaveProfile both fill it before they start the
// configurator.
inline constexpr const char kMergeFile[] = "ProfileTemp.txt";
// Appended to the error log when a run fails.
inline constexpr const char kProgressFile[] = "ProfileProgress.txt";
inline constexpr const char kSummaryFile[] = "ProfileSummary.txt";

// The View menu's windows, in menu order.
enum class WindowKind { Profile, SavedChanges, ScanLog, ErrorLog, ResourceSummary };

struct WindowFile {
  WindowKind kind;
  int command;
  const char* menuText;
  const char* file;
  const char* title;
  bool readOnly;
};

// The first entry is also the fallback of WindowFileOf, so Profile has to stay at the top.
inline constexpr WindowFile kWindowFiles[] = {
    {WindowKind::Profile, 32792, "&Profile", kProfileText, "Profile", false},
    {WindowKind::SavedChanges, 32779, "Saved &Changes", kChangeList, "Saved Changes", true},
    {WindowKind::ScanLog, 32791, "&Scan Log", kScanLog, "Scan Log", true},
    {WindowKind::ErrorLog, 32780, "Error &Log", kErrorLog, "Error Log", true},
    {WindowKind::ResourceSummary, 32781, "&Resource Summary", kSummaryFile, "Resource Summary", true},
};

const WindowFile& WindowFileOf(WindowKind kind);

}  // namespace profedit
