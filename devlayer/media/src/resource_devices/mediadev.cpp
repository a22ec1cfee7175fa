// CMediaDev: state table, digit buffer, notifications and the small queries.
#include "velim/mediadev.h"

#include <cstring>
#include <iterator>

#include "velim/errors.h"
#include "velim/ovglobal.h"
#include "velim/trunkdevmonitor.h"

#define MEDIASTORE() ErrStore("mediadev", __LINE__)

namespace {
// In the rows written here each activity starts from Idle and ends in Idle or, after Abort, in
// Aborting. A second command such as Record during Playing therefore has no row.
const STATETABLEROW kMediaTable[] = {
    STATETABLE_LIFECYCLE_ROWS
    {DEVSTATE_Idle, COMMAND_Play, DEVSTATE_Playing},
    {DEVSTATE_Playing, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Playing, COMMAND_Abort, DEVSTATE_Aborting},
    {DEVSTATE_Idle, COMMAND_Record, DEVSTATE_Recording},
    {DEVSTATE_Recording, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Recording, COMMAND_Abort, DEVSTATE_Aborting},
    {DEVSTATE_Idle, COMMAND_GetDigits, DEVSTATE_GettingDigits},
    {DEVSTATE_GettingDigits, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_GettingDigits, COMMAND_Abort, DEVSTATE_Aborting},
    {DEVSTATE_Idle, COMMAND_PlayDigits, DEVSTATE_PlayingDigits},
    {DEVSTATE_PlayingDigits, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_PlayingDigits, COMMAND_Abort, DEVSTATE_Aborting},
    {DEVSTATE_Idle, COMMAND_Dial, DEVSTATE_Dialing},
    {DEVSTATE_Dialing, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Dialing, COMMAND_Abort, DEVSTATE_Aborting},
};
}  // namespace

CMediaDev::CMediaDev() = default;

// A trunk that still holds this device learns that it goes.
CMediaDev::~CMediaDev() {
  m_Streamer.Close();
  if (m_pTrunkFront) m_pTrunkFront->OnMediaGone();
}

RESTYPE CMediaDev::GetResType() { return RESTYPE_Media; }

// The caller gets a pointer to the constant static table, which it must not free. The count comes
// from the array, so a new row needs no change here.
bool CMediaDev::GetStateTable(const STATETABLEROW** rows, int* count) {
  *rows = kMediaTable;
  *count = static_cast<int>(std::size(kMediaTable));
  return true;
}

// Empties the copy held here first, then asks the device to drop its own digits, so the local copy
// is empty even when the device call fails.
bool CMediaDev::ClearDigitBuffer() {
  m_szDigitBuffer[0] = '\0';
  return DoClearDigitBuffer();
}

bool CMediaDev::GetDigitBuffer(char* buffer, int size, int* length) {
  return OvCopyString(m_szDigitBuffer, buffer, size, length);
}

bool CMediaDev::GetDigitCount(int* count) { return DoGetDigitCount(count); }

bool CMediaDev::SetDigitBuffer(const char* digits) {
  const std::size_t n = std::strlen(digits);
  // One byte is kept for the terminator: with a buffer of 32 bytes, 31 digits fit and 32 are
  // refused with error 5, leaving the old content. The argument must not be null, since strlen
  // reads it.
  if (n >= sizeof m_szDigitBuffer)
    return MEDIASTORE(), Err(5, "Too many digits (%d) for media digit buffer (size=%d)",
                             static_cast<int>(n), kMediaDigitBufferSize);
  std::memcpy(m_szDigitBuffer, digits, n + 1);
  return true;
}

bool CMediaDev::EnableDigitNotify(bool enable, bool* pending) {
  *pending = false;
  // The pending flag has been cleared by now, so a caller refused at this point still reads a
  // defined value.
  if (!OnOperationEntry()) return false;
  return OnOperationExit(DoEnableDigitNotify(enable), pending);
}

bool CMediaDev::EnableToneNotify(char tone, bool enable, bool* pending) {
  *pending = false;
  if (!OnOperationEntry()) return false;
  return OnOperationExit(DoEnableToneNotify(tone, enable), pending);
}

// The value is the one StaticOnPlayRecordComplete stored, so during a play or record it is still
// that of an earlier one.
bool CMediaDev::GetPlayRecordDuration(long* duration) {
  *duration = m_lDuration;
  return true;
}

bool CMediaDev::GetCPAResult(bool* first, bool* second) {
  *first = m_bCPAFirst;
  *second = m_bCPASecond;
  return true;
}

bool CMediaDev::SetCPAResult(bool first, bool second) {
  m_bCPAFirst = first;
  m_bCPASecond = second;
  return true;
}

bool CMediaDev::SetNotifiedTone(char tone) {
  m_cNotifiedTone = tone;
  return true;
}

bool CMediaDev::GetNotifiedTone(char* tone) {
  bool inNotify = false;
  // The flag starts as false, so if the query does not set it the call counts as outside a
  // notification and ends in error 9.
  IsInNotify(&inNotify);
  if (!inNotify) return MEDIASTORE(), Err(9, "GetNotifiedTone called from outside of Notify.");
  *tone = m_cNotifiedTone;
  return true;
}

bool CMediaDev::GetStream(CStream** out) { return m_Streamer.GetStream(out); }

bool CMediaDev::GetStreamHandle(CStreamHandle** out) { return m_Streamer.GetHandle(out); }

bool CMediaDev::SetStream(const CStream& stream) {
  bool expose = true;
  // ExposeSegment lets the device decide how the streamer presents the stream.
  if (!ExposeSegment(&expose) || !m_Streamer.SetStream(stream, expose)) return false;
  // Reading the stream back makes the call fail here, not later in a mode's start, when the
  // streamer cannot return it.
  CStream* held = nullptr;
  return m_Streamer.GetStream(&held);
}
