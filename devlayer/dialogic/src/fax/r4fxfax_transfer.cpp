// CR4FxFax: send and receive, the page header, the station identifiers and
// the page count.
#include <cstring>

#include "../dxmedia/r4streamhandle.h"
#include "faxinternal.h"
#include "r4fxfax.h"
#include "velim/enum_names.h"
#include "velim/handlefactory.h"
#include "velim/ovglobal.h"

namespace {
// Asynchronous, with the phase B and phase D events.
constexpr unsigned long kFaxMode = EV_ASYNC | DF_PHASEB | DF_PHASED;
// This bit is combined with kFaxMode only in DoReceive; sends go out with kFaxMode alone.
constexpr unsigned long kFaxAlternateReceive = 0x0002;
constexpr int kHeaderTextLimit = 31;
constexpr int kRemoteIdLimit = 20;
}  // namespace

// The factory is a function-local static, built on the first call and shared by the fax channels,
// so callers must not free it. FillEntry and DoReceive cast the handles they get to
// CR4StreamHandle, the type this factory is made for, and refuse others.
bool CR4FxFax::GetStreamHandleFactory(CStreamHandleFactory** factory) {
  static TStreamHandleListFactory<CR4StreamHandle> s_factory;
  *factory = &s_factory;
  return true;
}

bool CR4FxFax::IsPollingSupported(bool* supported) {
  *supported = true;
  return true;
}

// Fills one row of the transfer table from a stream member and its open handle. On failure the row
// may be half filled, which does no harm because BuildTransferTable then fails and DoSend never
// passes the table on.
bool CR4FxFax::FillEntry(DF_IOTT& e, CStream& member, CStreamHandle* handle, bool last, bool polling, bool hiRes) {
  // Each row is first marked as continued; BuildTransferTable changes the last one to IO_EOT once
  // the loop is done.
  e.io_type = IO_DEV | IO_CONT;
  FILETYPE type = FILETYPE_Undefined;
  bool pageBreak = false;
  if (!member.GetFileType(&type) || !member.GetPageBreak(&pageBreak)) return false;
  // The last row decides how the call goes on: EOP ends the procedure, while EOM with polling
  // keeps the call up so that the direction can turn. With three members, no page breaks and
  // polling, the rows get MPG, MPG, EOM.
  if (last)
    e.io_phdcont = polling ? DFC_EOM : DFC_EOP;
  else
    e.io_phdcont = pageBreak ? DFC_AUTO : DFC_MPG;
  long start = 0, length = 0;
  if (type == FILETYPE_TIFF) {
    e.io_datatype = DF_TIFF;
    if (!member.GetStartPos(&start, UNITS_Pages)) return false;
    if (member.LengthSet()) {
      if (!member.GetLength(&length, UNITS_Pages)) return false;
    } else {
      // Without a set length, a TIFF member with a page break sends from its start page to the end
      // of the file (-1), and one without sends a single page.
      length = pageBreak ? -1 : 1;
    }
  } else if (type == FILETYPE_Raw) {
    CDataFormat format;
    if (!member.GetFormat(&format)) return false;
    const CODING coding = format.GetCoding();
    if (coding == CODING_ASCII) {
      e.io_datatype = DF_ASCII;
      e.io_width = DF_WID1728;
      e.io_resln = hiRes ? DF_RESHI : DF_RESLO;
      // The row holds a pointer to the member m_layout, not a copy, so ASCII rows share one layout
      // and it must stay unchanged until the asynchronous send has finished.
      e.io_datap = &m_layout;
    } else if (coding == CODING_Group3Fax) {
      e.io_datatype = DF_RAW;
    } else {
      // The comma runs FXERR first, which records the source position, and the result of Err
      // becomes the return value.
      return FXERR(), Err(35, "Invalid coding %d, raw file must be ASCII or Group3Fax", coding);
    }
    if (!member.GetStartPos(&start, UNITS_Bytes)) return false;
    // Raw data counts in bytes, and -1 means up to the end of the file unless the member sets a
    // length.
    length = -1;
    if (member.LengthSet() && !member.GetLength(&length, UNITS_Bytes)) return false;
  } else {
    return FXERR(), Err(36, "Only TIFF or Raw files supported, cannot send %s", FileTypeToStr(type));
  }
  e.io_offset = start;
  e.io_length = length;
  auto* r4 = dynamic_cast<CR4StreamHandle*>(handle);
  if (!r4) return FXERR(), Err(37, "Handle type not R4");
  return r4->GetFileHandle(&e.io_fhandle);
}

bool CR4FxFax::BuildTransferTable() {
  CStream* stream = nullptr;
  CStreamHandle* handles = nullptr;
  long count = 0;
  if (!GetStream(&stream) || !GetStreamHandle(&handles) || !handles->GetCount(&count)) return false;
  // The count is checked before the table is touched, because the loop indexes m_iott without a
  // check and the end mark is written at count - 1, which needs at least one row.
  if (count > kMaxTransferEntries)
    return FXERR(), Err(34, "Too many file handles (%ld) in the list, max is %d", count, kMaxTransferEntries);
  if (count < 1) return FXERR(), Err(34, "No file handles in the list");
  // Clearing the table removes what an earlier send left, such as the layout pointer of an ASCII
  // row that is now a TIFF row.
  m_iott = {};
  bool polling = false, hiRes = false;
  // The results of these two calls are ignored: if nothing is stored, the defaults of no polling
  // and low resolution stand.
  GetPolling(&polling);
  GetHiTextResolution(&hiRes);
  for (long i = 0; i < count; ++i) {
    CStreamHandle* handle = nullptr;
    CStream* member = nullptr;
    // Handle i and stream member i describe the same document, so both lists must be in the same
    // order.
    if (!handles->GetHandle(i, &handle) || !stream->GetMember(i, &member)) return false;
    if (!FillEntry(m_iott[i], *member, handle, i == count - 1, polling, hiRes)) return false;
  }
  m_iott[count - 1].io_type = IO_DEV | IO_EOT;
  return true;
}

// The state is still the one the command started from: a send after being
// polled or a receive after a polling send continues the call's statistics.
bool CR4FxFax::InitFaxState() {
  DEVSTATE state = DEVSTATE_Undefined;
  if (!GetState(&state)) return false;
  // Only a call that starts from Idle sets the initial direction; resetting it in the middle of a
  // call would lose the statistics gathered so far.
  if (state != DEVSTATE_Idle) return true;
  int role = kRoleNone;
  GetRole(&role);
  int direction = 0;
  if (role == kRoleSendsFirst)
    direction = DF_TX;
  else if (role == kRoleReceivesFirst)
    direction = DF_RX;
  else
    return FXERR(), Err(9, "Unknown Role=%d", role);
  if (fx_initstat(m_handle, direction) != 0) return FXERR(), ApiErr(10);
  return true;
}

bool CR4FxFax::DoSend() {
  if (m_disabled) return Disabled(62);
  // The table is built first, so a bad member list is refused before fx_initstat changes the
  // channel.
  if (!BuildTransferTable() || !InitFaxState()) return false;
  // The send is asynchronous, so success here means only that it has started. The table is a
  // member and not a local because it has to outlive this call.
  if (fx_sendfax(m_handle, m_iott.data(), kFaxMode) != 0) return FXERR(), ApiErr(6);
  return true;
}

bool CR4FxFax::DoReceive() {
  if (m_disabled) return Disabled(50);
  CStreamHandle* handles = nullptr;
  CStreamHandle* first = nullptr;
  // A receive uses only the first handle of the list; further ones are not looked at.
  if (!GetStreamHandle(&handles) || !handles->GetHandle(0, &first)) return false;
  auto* r4 = dynamic_cast<CR4StreamHandle*>(first);
  if (!r4) return FXERR(), Err(7, "Handle type not R4");
  if (!InitFaxState()) return false;
  int role = kRoleNone;
  FAXRECEIVEMODE mode = FAXRECEIVEMODE_Normal;
  GetRole(&role);
  GetReceiveMode(&mode);
  unsigned long flags = kFaxMode;
  // Alternate mode counts only when this side receives first; a receive that follows a polling
  // send uses the plain flags.
  if (role == kRoleReceivesFirst && mode == FAXRECEIVEMODE_Alternate) flags |= kFaxAlternateReceive;
  int fd = -1;
  if (!r4->GetFileHandle(&fd)) return false;
  if (fx_rcvfax2(m_handle, fd, flags) != 0) return FXERR(), ApiErr(8);
  return true;
}

// The caller passes its own error code and source name, so a failure can be told apart by
// operation although the library call is shared.
bool CR4FxFax::ReadHeaderWord(int32_t* word, int code, const char* source) {
  unsigned char buffer[kFxParmBufferSize] = {};
  if (fx_getparm(m_handle, kFxHeaderAttrib, buffer) != 0) return ErrStore(source, __LINE__), ApiErr(code);
  // The library writes into a byte buffer, and memcpy takes the word out without relying on the
  // buffer's alignment.
  std::memcpy(word, buffer, sizeof *word);
  return true;
}

bool CR4FxFax::WriteHeaderWord(int32_t word, int code, const char* source) {
  if (fx_setparm(m_handle, kFxHeaderAttrib, &word) != 0) return ErrStore(source, __LINE__), ApiErr(code);
  return true;
}

bool CR4FxFax::DoEnableHeader() {
  if (m_disabled) return Disabled(57);
  int32_t word = 0;
  if (!ReadHeaderWord(&word, 15)) return false;
  // The flag means "off", so enabling clears it. The word is written back whole with its other
  // bits kept, and not at all when the flag is already clear.
  return !(word & kFxHeaderOff) || WriteHeaderWord(word & ~kFxHeaderOff, 16);
}

bool CR4FxFax::DoDisableHeader() {
  if (m_disabled) return Disabled(58);
  int32_t word = 0;
  if (!ReadHeaderWord(&word, 17)) return false;
  return (word & kFxHeaderOff) || WriteHeaderWord(word | kFxHeaderOff, 18);
}

bool CR4FxFax::DoSetHeaderText(const char* text) {
  if (m_disabled) return Disabled(59);
  // A text of 31 characters passes and one of 32 is refused before the channel is changed. The
  // text must not be null.
  if (std::strlen(text) > kHeaderTextLimit)
    return FXERR(), Err(19, "Text(%s) cannot be longer than 31 characters", text);
  int32_t word = 0;
  // The attribute word changes before the text does, so if setting the text fails, kFxHeader2
  // stays cleared.
  if (!ReadHeaderWord(&word, 20) || !WriteHeaderWord(word & ~kFxHeader2, 21)) return false;
  if (FxSetText(m_handle, kFxHeaderText, text) != 0) return FXERR(), ApiErr(22);
  return true;
}

bool CR4FxFax::DoSetLocalId(const char* id) {
  if (m_disabled) return Disabled(51);
  if (FxSetText(m_handle, kFxLocalId, id) != 0) return FXERR(), ApiErr(11);
  return true;
}

bool CR4FxFax::DoGetRemoteId(char* buffer, int size, int* length) {
  if (m_disabled) return Disabled(52);
  *length = kRemoteIdLimit + 1;
  // The length is already set to 21, the 20 characters and the terminator, so a caller can pass
  // size 0 to learn the buffer size without asking the channel.
  if (size <= 0) return true;
  char answer[kFxParmBufferSize] = {};
  if (fx_getparm(m_handle, kFxRemoteId, answer) != 0) return FXERR(), ApiErr(12);
  // Cuts the answer at 20 characters, in line with the length reported for a size query.
  answer[kRemoteIdLimit] = '\0';
  return OvCopyString(answer, buffer, size, length);
}

bool CR4FxFax::DoGetPageCount(int* count) {
  if (m_disabled) return Disabled(54);
  const long pages = ATFX_PGXFER(m_handle);
  // The failure value is tested while the count is still a long, and *count stays untouched on
  // failure.
  if (pages == -1) return FXERR(), ApiErr(13);
  *count = static_cast<int>(pages);
  return true;
}
