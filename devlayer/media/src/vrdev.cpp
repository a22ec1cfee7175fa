// CVRDev: state table, the media partner, and the commands that need no
// prompt.
#include "velim/vrdev.h"

#include <iterator>
#include <new>

#include "velim/errors.h"

namespace {
// A row gives the state, the command and the state that follows. Rows with COMMAND_NONE are the
// steps a command ends with, and some states have two: Opening can lead to Idle or back to Closed.
// Recognize and the session commands start from Idle, and Recognizing is the one state with a row
// for Abort.
const STATETABLEROW kVrTable[] = {
    {DEVSTATE_Closed, COMMAND_Open, DEVSTATE_Opening},
    {DEVSTATE_Opening, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Opening, COMMAND_NONE, DEVSTATE_Closed},
    {DEVSTATE_Idle, COMMAND_Close, DEVSTATE_Closing},
    {DEVSTATE_Closing, COMMAND_NONE, DEVSTATE_Closed},
    {DEVSTATE_ANY, COMMAND_Reset, DEVSTATE_Resetting},
    {DEVSTATE_Resetting, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Aborting, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_ANY, COMMAND_GoUnavailable, DEVSTATE_GoingUnavailable},
    {DEVSTATE_GoingUnavailable, COMMAND_NONE, DEVSTATE_Unavailable},
    {DEVSTATE_Unavailable, COMMAND_Close, DEVSTATE_Closing},
    {DEVSTATE_Unavailable, COMMAND_GoAvailable, DEVSTATE_GoingAvailable},
    {DEVSTATE_GoingAvailable, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_GoingAvailable, COMMAND_NONE, DEVSTATE_Unavailable},
    {DEVSTATE_Idle, COMMAND_Recognize, DEVSTATE_Recognizing},
    {DEVSTATE_Recognizing, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Idle, COMMAND_StartSession, DEVSTATE_SessionStarting},
    {DEVSTATE_SessionStarting, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Idle, COMMAND_EndSession, DEVSTATE_SessionEnding},
    {DEVSTATE_SessionEnding, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Recognizing, COMMAND_Abort, DEVSTATE_Aborting},
};

// Filled in by position, so the order must match the fields of MediaBorrowTexts. Each error number
// stands directly before its message.
const MediaBorrowTexts kVrBorrowTexts = {
    "vrdev", "vrdevmonitor", "CVRDevMonitor",
    1, "Internal error: VRDev::GetMedia()",
    10, "Out of memory allocating CVRDevMonitor",
    "VR Reset, Media Abort failed", "VR Abort, Media Abort failed"};

// Matches the factory signature that m_Borrow expects. It returns null when memory runs out.
CMediaBorrowMonitor* MakeMonitor(CMediaBorrow& borrow, CMediaDev& media, CDevMonitor* previous) {
  return new (std::nothrow) CVRDevMonitor(borrow, media, previous);
}
}  // namespace

// The device passes itself for both roles the borrow helper asks for, along with its texts and
// monitor factory.
CVRDev::CVRDev() : m_Borrow(*this, *this, kVrBorrowTexts, &MakeMonitor) {}

CVRDev::~CVRDev() = default;

RESTYPE CVRDev::GetResType() { return RESTYPE_VR; }

// The table is static, so the returned pointer stays valid. The count follows the array when rows
// are added.
bool CVRDev::GetStateTable(const STATETABLEROW** rows, int* count) {
  *rows = kVrTable;
  *count = static_cast<int>(std::size(kVrTable));
  return true;
}

bool CVRDev::ResetWithMedia() { return m_Borrow.ResetWithMedia(); }

bool CVRDev::AbortWithMedia() { return m_Borrow.AbortWithMedia(); }

// The base version just reports an error, whatever the argument; getting here means no override
// handled the completion.
bool CVRDev::OnMediaCommandComplete(bool) {
  return ErrStore("vrdev", __LINE__), Err(9, "Resource level OnMediaCommandComplete called");
}

// The entry check comes first, and if it refuses the command, DoRecogForm is not run. Otherwise
// its result goes through OnCommandExit on failure as well as success, so a command that was
// entered is also left. The session commands below follow the same pattern.
bool CVRDev::RecogForm(const char* form) {
  if (!OnCommandEntry(COMMAND_Recognize)) return false;
  return OnCommandExit(DoRecogForm(form));
}

bool CVRDev::StartSession() {
  if (!OnCommandEntry(COMMAND_StartSession)) return false;
  return OnCommandExit(DoStartSession());
}

bool CVRDev::EndSession() {
  if (!OnCommandEntry(COMMAND_EndSession)) return false;
  return OnCommandExit(DoEndSession());
}
