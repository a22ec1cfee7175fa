// CTrunkDev: the media-need table and the freezing of the media device.
#include <iterator>
#include <new>

#include "velim/errors.h"
#include "velim/mediadev.h"
#include "velim/trunkdev.h"
#include "velim/trunkdevmonitor.h"

#define TRUNKSTORE() ErrStore("trunkdev", __LINE__)

// One row: a state change (COMMAND_NONE) or a command start, and how many
// uses of the media device each need adds or takes away.
struct CTrunkDev::NeedRow {
  // The two states are read only in COMMAND_NONE rows; a command row is found by its command
  // alone.
  DEVSTATE from;
  DEVSTATE to;
  COMMAND command;
  int incoming, dial, cpa, remote;
  bool releaseAll;
};

namespace {
using Row = CTrunkDev::NeedRow;
constexpr DEVSTATE kAny = DEVSTATE_ANY;

// Take a Call where dial, CPA and remote disconnect all need the media device: its row adds 3,
// leaving Calling takes 2 away, and the last 1 goes when Disconnecting reaches Idle. The row for
// entering Idle stands first, so its freeze is taken before other rows release theirs and the
// device is not given back in between.
const Row kNeedTable[] = {
    {kAny, DEVSTATE_Idle, COMMAND_NONE, 1, 0, 0, 0, false},
    {DEVSTATE_Disconnecting, DEVSTATE_Idle, COMMAND_NONE, 0, 0, 0, -1, false},
    {DEVSTATE_Rejecting, kAny, COMMAND_NONE, -1, 0, 0, 0, false},
    {DEVSTATE_Accepting, kAny, COMMAND_NONE, -1, 0, 0, 0, false},
    {kAny, kAny, COMMAND_Accept, 0, 0, 0, 1, false},
    {kAny, kAny, COMMAND_Call, 0, 1, 1, 1, false},
    {DEVSTATE_Calling, kAny, COMMAND_NONE, 0, -1, -1, 0, false},
    {DEVSTATE_Aborting, DEVSTATE_Idle, COMMAND_NONE, 0, -1, -1, 0, false},
    {kAny, kAny, COMMAND_Transfer, 0, 1, 1, 0, false},
    {DEVSTATE_Transferring, kAny, COMMAND_NONE, 0, -1, -1, 0, false},
    {DEVSTATE_Transferring, DEVSTATE_Idle, COMMAND_NONE, 0, 0, 0, -1, false},
    {kAny, DEVSTATE_NetworkDown, COMMAND_NONE, 0, 0, 0, 0, true},
    {kAny, DEVSTATE_Unavailable, COMMAND_NONE, 0, 0, 0, 0, true},
    {kAny, kAny, COMMAND_Reset, 0, 0, 0, 0, true},
    {kAny, kAny, COMMAND_Close, 0, 0, 0, 0, true},
};

bool Matches(DEVSTATE rowState, DEVSTATE state) { return rowState == kAny || rowState == state; }
}  // namespace

// Stops at the first row for the command, so a second row for the same command would have no
// effect. A command without a row needs no media change.
bool CTrunkDev::OnCommandStart(COMMAND command) {
  for (const Row& row : kNeedTable)
    if (row.command == command) return ApplyNeedRow(row);
  return true;
}

// Unlike a command start, a state change applies every matching row, in table order. Transferring
// to Idle, for example, matches the Idle row and both Transferring rows.
bool CTrunkDev::OnStateTransition(DEVSTATE oldState, DEVSTATE newState) {
  for (const Row& row : kNeedTable)
    if (row.command == COMMAND_NONE && Matches(row.from, oldState) && Matches(row.to, newState) &&
        !ApplyNeedRow(row))
      return false;
  return true;
}

// Adds up the row's uses that really apply: a need counts only if the technology reports it, and
// incoming calls and CPA also depend on their flags. The sum is negative for rows that release.
bool CTrunkDev::CountNeeds(const NeedRow& row, int* count) {
  *count = 0;
  bool need = false;
  if (row.incoming != 0) {
    if (!NeedMediaForIncomingCall(&need)) return false;
    if (need && m_bIncomingCallsEnabled) *count += row.incoming;
  }
  if (row.dial != 0) {
    if (!NeedMediaForDial(&need)) return false;
    if (need) *count += row.dial;
  }
  if (row.cpa != 0) {
    if (!NeedMediaForCPA(&need)) return false;
    if (need && m_bCPARequested) *count += row.cpa;
  }
  if (row.remote != 0) {
    if (!NeedMediaForRemoteDisconnect(&need)) return false;
    if (need) *count += row.remote;
  }
  return true;
}

// Borrowing needs a listened media device; without one there is nothing to
// count (the operations that cannot do without it refuse to start), and
// nothing to give back.
bool CTrunkDev::ApplyNeedRow(const NeedRow& row) {
  if (row.releaseAll) return UnfreezeAllMedia();
  int count = 0;
  if (!CountNeeds(row, &count)) return false;
  bool has = false;
  // The device is looked up only when something is to be borrowed; a release works on
  // m_pFrozenMediaDev instead.
  if (count > 0 && !HasDependentServer(&has)) return false;
  if (count > 0 && !has) return true;
  if (count < 0 && !m_pFrozenMediaDev) return true;
  // A sum of 2 freezes twice and a sum of -2 unfreezes twice; 0 passes both loops.
  for (; count > 0; --count)
    if (!FreezeMedia()) return false;
  for (; count < 0; ++count)
    if (!UnfreezeMedia()) return false;
  return true;
}

bool CTrunkDev::FindListenedMedia(CMediaDev** media) {
  CDev* server = nullptr;
  if (!GetDependentServer(&server)) return false;
  *media = dynamic_cast<CMediaDev*>(server);
  if (*media) return true;
  return TRUNKSTORE(),
         Err(12, "Internal error: CTrunkDev::FreezeMedia() cannot subclass non-media device");
}

// The first freeze by this trunk puts its own monitor in front of the media device's; later ones
// only add to the freeze count.
bool CTrunkDev::FreezeMedia() {
  CDev* server = nullptr;
  if (!GetDependentServer(&server)) return false;
  bool frozen = false;
  if (!server->IsFrozenBy(*this, &frozen)) return false;
  if (!frozen) {
    CMediaDev* media = nullptr;
    if (!FindListenedMedia(&media)) return false;
    delete m_pRetiredMediaMonitor;
    m_pRetiredMediaMonitor = nullptr;
    CDevMonitor* previous = nullptr;
    media->GetMonitor(&previous);
    auto* monitor = new (std::nothrow) CTrunkDevMediaMonitor(*this, *media, previous);
    if (!monitor)
      return TRUNKSTORE(), Err(5, "Not enough memory to allocate CTrunkDevMediaMonitor.");
    monitor->SetDev(*media);
    media->SwapMonitor(monitor, &m_pSavedMediaMonitor);
    // If the attach is refused, the saved monitor goes back before ours is deleted. The member
    // pointers are set only after this step, so nothing refers to the deleted monitor.
    if (!DoAttachMedia(media)) {
      CDevMonitor* ours = nullptr;
      media->SwapMonitor(m_pSavedMediaMonitor, &ours);
      m_pSavedMediaMonitor = nullptr;
      delete monitor;
      return false;
    }
    m_pMediaMonitor = monitor;
    m_pFrozenMediaDev = media;
    // Lets the media device's destructor tell the trunk that it goes.
    media->m_pTrunkFront = monitor;
  }
  return server->Freeze(*this);
}

// Needs m_pFrozenMediaDev to be set and clears it last, as the swap goes through it. The removed
// monitor stays alive as the retired one until the next freeze, restore or destruction, so a call
// still running in it does not lose its object.
bool CTrunkDev::RestoreMediaMonitor() {
  CDevMonitor* ours = nullptr;
  m_pFrozenMediaDev->SwapMonitor(m_pSavedMediaMonitor, &ours);
  m_pFrozenMediaDev->m_pTrunkFront = nullptr;
  m_pSavedMediaMonitor = nullptr;
  delete m_pRetiredMediaMonitor;
  m_pRetiredMediaMonitor = m_pMediaMonitor;
  m_pMediaMonitor = nullptr;
  m_pFrozenMediaDev = nullptr;
  return true;
}

bool CTrunkDev::UnfreezeMedia() {
  if (!m_pFrozenMediaDev)
    return TRUNKSTORE(), Err(13, "Internal error: CTrunkDev::UnfreezeMedia() No m_pFrozenMediaDev "
                                 "found.");
  CMediaDev* media = m_pFrozenMediaDev;
  if (!media->Unfreeze(*this)) return false;
  bool still = false;
  if (!media->IsFrozenBy(*this, &still)) return false;
  // After three freezes, the first two releases return here; the third detaches the device and
  // restores its monitor.
  if (still) return true;
  DoDetachMedia(media);
  return RestoreMediaMonitor();
}

// Gives the media device up whatever the count, for network loss, Unavailable, Reset and Close.
// With nothing frozen it succeeds at once, so calling it again does no harm.
bool CTrunkDev::UnfreezeAllMedia() {
  if (!m_pFrozenMediaDev) return true;
  CMediaDev* media = m_pFrozenMediaDev;
  bool listed = false;
  if (!media->IsFrozenBy(*this, &listed) || !listed) return true;
  // Drops this trunk's whole count in one step, where UnfreezeMedia takes off one use at a time.
  media->ClearFreeze(*this);
  DoDetachMedia(media);
  return RestoreMediaMonitor();
}
