// CVRDev: state table, the media partner, and the commands that need no
// prompt.
#include "velim/vrdev.h"

#include <iterator>
#include <new>

#include "velim/errors.h"

namespace {
// State table of the recogniser. Recognition and the start and end of a session each leave Idle
// for a state of their own, and COMMAND_NONE leads back when they finish. Of the rows written out
// here, only Recognizing accepts Abort.
const STATETABLEROW kVrTable[] = {
    STATETABLE_LIFECYCLE_ROWS
    {DEVSTATE_Idle, COMMAND_Recognize, DEVSTATE_Recognizing},
    {DEVSTATE_Recognizing, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Idle, COMMAND_StartSession, DEVSTATE_SessionStarting},
    {DEVSTATE_SessionStarting, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Idle, COMMAND_EndSession, DEVSTATE_SessionEnding},
    {DEVSTATE_SessionEnding, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Recognizing, COMMAND_Abort, DEVSTATE_Aborting},
};

// Matched to the fields by position. Running out of memory is code 10 here, so a handler cannot
// share the numbers of the text-to-speech device.
const MediaBorrowTexts kVrBorrowTexts = {
    "vrdev", "vrdevmonitor", "CVRDevMonitor",
    1, "Internal error: VRDev::GetMedia()",
    10, "Out of memory allocating CVRDevMonitor",
    "VR Reset, Media Abort failed", "VR Abort, Media Abort failed"};

CMediaBorrowMonitor* MakeVrMonitor(CMediaBorrow& borrow, CMediaDev& media, CDevMonitor* previous) {
  return new (std::nothrow) CVRDevMonitor(borrow, media, previous);
}
}  // namespace

CVRDev::CVRDev() : m_Borrow(*this, *this, kVrBorrowTexts, &MakeVrMonitor) {}

CVRDev::~CVRDev() = default;

RESTYPE CVRDev::GetResType() { return RESTYPE_VR; }

bool CVRDev::GetStateTable(const STATETABLEROW** rows, int* count) {
  *rows = kVrTable;
  *count = static_cast<int>(std::size(kVrTable));
  return true;
}

bool CVRDev::ResetWithMedia() { return m_Borrow.ResetWithMedia(); }

bool CVRDev::AbortWithMedia() { return m_Borrow.AbortWithMedia(); }

// A technology that plays through the partner overrides this; the version here only reports an
// error.
bool CVRDev::OnMediaCommandComplete(bool) {
  return ErrStore("vrdev", __LINE__), Err(9, "Resource level OnMediaCommandComplete called");
}

// Enters the same command as the prompted recognitions but registers no completion function, since
// it gives the streamer nothing to close. DoRecogForm runs only if the current state allows the
// command, and its result goes through OnCommandExit.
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
