// CR4GrtFax: send and receive by the queue record, the page header, the
// station ids and the page count.
#include <cstring>

#include "grtinternal.h"
#include "r4grtfax.h"
#include "velim/handlefactory.h"
#include "velim/ovglobal.h"

namespace {
constexpr int16_t kOpSend = 1;
constexpr int16_t kOpReceiveStandAlone = 4;
constexpr int16_t kOpReceive = 7;
constexpr int16_t kNotifyNone = -1;  // 0xFFFF
constexpr uint16_t kHeaderControlText = 0x02;

// A text into a field of the vendor's record, cut to the field.
template <std::size_t N>
void SetField(char (&field)[N], const char* text) {
  // At most N - 1 characters are taken: a text of 30 into a field of 22 keeps 21 and the NUL.
  const std::size_t n = strnlen(text, N - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}
}  // namespace

bool CR4GrtFax::GetStreamHandleFactory(CStreamHandleFactory** factory) {
  static TStreamHandleListFactory<CR4GrtStreamHandle> s_factory;
  *factory = &s_factory;
  return true;
}

bool CR4GrtFax::IsPollingSupported(bool* supported) { return *supported = false, true; }

// The one file of the operation's stream.
bool CR4GrtFax::FileName(bool send, char** name) {
  CStream* stream = nullptr;
  CStreamHandle* handles = nullptr;
  long count = 0;
  // The count is that of the stream's handles, and exactly one is accepted; zero is refused like
  // two, with a separate error for each direction.
  if (!GetStream(&stream) || !GetStreamHandle(&handles) || !handles->GetCount(&count)) return false;
  if (count != 1 && send)
    return GRTERR(), Err(9, "Can send only 1 file at the time, but %d requested", static_cast<int>(count));
  if (count != 1) return GRTERR(), Err(11, "Can receive only 1 file at the time, but %d requested", static_cast<int>(count));
  CStream* member = nullptr;
  bool writing = false;
  // A member that yields no name pointer fails the operation too.
  return stream->GetMember(0, &member) && member->GetFileName(name, &writing) && *name;
}

bool CR4GrtFax::Submit(int16_t operation) {
  const bool send = operation == kOpSend;
  char* name = nullptr;
  // Checked before the record is cleared, so a request refused here leaves the record of the last
  // fax readable.
  if (!FileName(send, &name)) return false;
  GFQRECORD& r = m_record;
  // Nothing of the previous fax may carry over: the fields not set below, such as the retry fields
  // of a receive or the phone number without stand-alone mode, stay as cleared.
  gfqClearRec(&r);
  r.operation = operation;
  if (send && m_standAlone) SetField(r.phone_no, m_phoneNumber);
  r.source_type = m_useFileList ? 1 : 0;
  // Used up by this submission, even if a later step fails.
  m_useFileList = false;
  if (send) {
    r.retry_delay = static_cast<int16_t>(m_retryDelay);
    r.retry_counter = static_cast<int16_t>(m_retryCount);
    r.retry_strategy = static_cast<int16_t>(m_retryStrategy);
  }
  r.cd_timeout = static_cast<int16_t>(m_cdTimeout);
  r.notify = kNotifyNone;
  if (!Ovstrcpy(send ? r.fn_send : r.fn_received, name, sizeof r.fn_send)) return false;
  // The header needs both the switch and a text; otherwise the field and its control bit stay as
  // cleared.
  if (m_headerOn && m_headerText[0]) {
    SetField(r.header, m_headerText);
    r.transmit_control |= kHeaderControlText;
  }
  SetField(r.csid, m_localId);
  // DoGetPageCount answers 0 from here until the termination event brings the new count.
  m_pages = 0;
  if (grtSubmitFax(m_channel, &r) != 0) return GRTERR(), ApiErr(send ? 10 : 12);
  // Polling starts only after the library has taken the fax, so a refused one leaves no timer
  // running. From here the operation goes on in PollEvents and ends in OnCallTermination.
  SetTechTimer(kGrtPollTimer, kGrtPollMs);
  return true;
}

bool CR4GrtFax::DoSend() { return Submit(kOpSend); }
// A stand-alone receive is a different operation for the library, whereas a stand-alone send is
// the same operation with a phone number.
bool CR4GrtFax::DoReceive() { return Submit(m_standAlone ? kOpReceiveStandAlone : kOpReceive); }

bool CR4GrtFax::DoEnableHeader() { return m_headerOn = true, true; }
bool CR4GrtFax::DoDisableHeader() { return m_headerOn = false, true; }

bool CR4GrtFax::DoSetHeaderText(const char* text) {
  const int length = static_cast<int>(std::strlen(text)) + 1;
  // A text that is too long is refused, not cut, and the previous header text stays.
  if (length >= kIdSize) return GRTERR(), Err(13, "Max text length is %d, requested %d", kIdSize, length - 1);
  std::memcpy(m_headerText, text, static_cast<size_t>(length));
  return true;
}

bool CR4GrtFax::DoSetLocalId(const char* id) {
  int needed = 0;
  return OvCopyString(id, m_localId, kIdSize, &needed);
}

// The id comes from the information exchange and is written again from the queue record when the
// call termination is processed.
bool CR4GrtFax::DoGetRemoteId(char* buffer, int size, int* length) {
  return OvCopyString(m_remoteId, buffer, size, length);
}

bool CR4GrtFax::DoGetPageCount(int* count) { return *count = m_pages, true; }
