// CR4DcbConf: the shared DSP handles, the board calls of the conference
// base and the members' digits.
#include "r4dcbconf.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <new>
#include <string>

#include "dcbinternal.h"
#include "srlbinding.h"
#include "srlevent.h"
#include "vendor/dcb.h"
#include "velim/critsec.h"
#include "velim/routerinfo.h"

namespace {

constexpr int kDcbNameSize = 32;

// One record per device using a board, so several records may carry the same handle and differ in
// owner.
struct DcbConference {
  int handle;
  char name[kDcbNameSize];
  CR4DcbConf* owner;
};

// Guards the list and the counts below, both created on first use and deleted when their last
// entry goes.
CStaticCritSec s_dcbLock;
std::list<DcbConference>* s_conferences = nullptr;
// Users per board handle; the handle is closed when its count falls to 0.
std::map<int, int>* s_counts = nullptr;

MS_CDT* AsCdt(CONF_PARTY_DESC* party) { return reinterpret_cast<MS_CDT*>(party); }
// The cast above passes one structure as the other, so a change in either one's size must stop the
// build.
static_assert(sizeof(MS_CDT) == sizeof(CONF_PARTY_DESC));

// Copies byte by byte because the event's fields lie at odd offsets such as 1, 5 and 9, where a
// direct int read would be misaligned.
int32_t Word(const unsigned char* data, int offset) {
  int32_t v = 0;
  std::memcpy(&v, data + offset, sizeof v);
  return v;
}

}  // namespace

bool CR4DcbConf::GetClassRouterInfoFactory(CRouterInfoFactory** factory) {
  static TRouterInfoFactory<CScBusRouterInfo> s_factory;
  *factory = &s_factory;
  return true;
}

// The conference is deleted first, while the handle is still open. A handle of -1 means there is
// nothing to release.
CR4DcbConf::~CR4DcbConf() {
  if (m_handle == -1) return;
  if (GetConfId() != -1) dcb_delconf(m_handle, GetConfId());
  CloseConfBoard(m_handle);
}

int CR4DcbConf::BoardUsers(int handle) {
  CCritSecLock lock(s_dcbLock);
  if (!s_counts) return 0;
  auto found = s_counts->find(handle);
  return found == s_counts->end() ? 0 : found->second;
}

// Devices naming the same board, whatever the letter case, share one handle. For two such devices
// dcb_open runs once, the list holds two records and the count is 2.
bool CR4DcbConf::OpenConfBoard(const char* name, int* handle) {
  CCritSecLock lock(s_dcbLock);
  *handle = -1;
  if (!s_conferences) s_conferences = new (std::nothrow) std::list<DcbConference>;
  if (!s_conferences) return DCBERR(), StlErr(11, "Cannot create DCBCONF list, new failed");
  for (const DcbConference& c : *s_conferences)
    if (strcasecmp(c.name, name) == 0) {
      *handle = c.handle;
      break;
    }
  if (*handle == -1) {
    const int opened = dcb_open(name, 0);
    if (opened < 0) return DCBERR(), ApiErr(1);
    // Enabled once per opened handle, not per device: DcbSrlHandler itself finds the device an
    // event belongs to.
    if (sr_enbhdlr(opened, DCBEV_DIGIT, &CR4DcbConf::DcbSrlHandler) < 0) {
      dcb_close(opened);
      return DCBERR(), Err(15, "Can't enable handler for %s", name);
    }
    *handle = opened;
  }
  DcbConference record{*handle, {}, this};
  std::snprintf(record.name, sizeof record.name, "%s", name);
  try {
    s_conferences->push_back(record);
  } catch (const std::bad_alloc&) {
    return DCBERR(), StlErr(12, "Cannot create DCB_CONFERENCE, new failed");
  } catch (...) {
    return DCBERR(), StlErr(14, "Exception thrown accessing conf list");
  }
  if (!s_counts) s_counts = new (std::nothrow) std::map<int, int>;
  if (!s_counts) return DCBERR(), StlErr(23, "Cannot create COUNTTOHANDLE , new failed");
  try {
    // A handle not yet in the map starts at 0, so its first user makes the count 1.
    ++(*s_counts)[*handle];
  } catch (...) {
    return DCBERR(), StlErr(25, "Exception thrown accessing counttohandle map");
  }
  m_handle = *handle;
  return true;
}

// Removes this device's record and closes the handle with its last user. From a count of 2, the
// first close leaves 1 and returns early; the second reaches 0, disables the handler and closes
// the board.
bool CR4DcbConf::CloseConfBoard(int handle) {
  CCritSecLock lock(s_dcbLock);
  // Cleared before any check can fail, so the destructor won't try to close the same handle again.
  m_handle = -1;
  if (!s_conferences) return DCBERR(), Err(22, "List of conferences is NULL on close for %d.", handle);
  // The handle alone would also match other devices sharing the board, so the owner must match
  // too.
  auto mine = std::find_if(s_conferences->begin(), s_conferences->end(),
                           [&](const DcbConference& c) { return c.handle == handle && c.owner == this; });
  if (mine == s_conferences->end()) return DCBERR(), Err(26, "No conference for device %d to close", handle);
  s_conferences->erase(mine);
  if (s_conferences->empty()) {
    delete s_conferences;
    s_conferences = nullptr;
  }
  if (!s_counts) return DCBERR(), StlErr(27, "No map to decrement count");
  auto count = s_counts->find(handle);
  if (count == s_counts->end()) return DCBERR(), Err(29, "Device %d is not on the count map", handle);
  if (count->second < 1) return DCBERR(), Err(30, "Invalid current count for device %d", handle);
  if (--count->second > 0) return true;
  sr_dishdlr(handle, DCBEV_DIGIT, &CR4DcbConf::DcbSrlHandler);
  dcb_close(handle);
  s_counts->erase(count);
  if (s_counts->empty()) {
    delete s_counts;
    s_counts = nullptr;
  }
  return true;
}

bool CR4DcbConf::DoEstablishConf(int handle, CONF_PARTY_DESC* party, int count, int attr, int* confId) {
  if (dcb_estconf(handle, AsCdt(party), count, attr, confId) != 0) return DCBERR(), ApiErr(7);
  return true;
}

bool CR4DcbConf::DoDeleteConf(int handle, int confId) {
  if (dcb_delconf(handle, confId) != 0) return DCBERR(), ApiErr(3);
  // Digits kept from the deleted conference must not be read as those of the next one; after a
  // failed delete they stay.
  m_digits[0] = '\0';
  return true;
}

bool CR4DcbConf::DoAddToConf(int handle, int confId, CONF_PARTY_DESC* party) {
  if (dcb_addtoconf(handle, confId, AsCdt(party)) != 0) return DCBERR(), ApiErr(4);
  return true;
}

bool CR4DcbConf::DoRemoveFromConf(int handle, int confId, CONF_PARTY_DESC* party) {
  if (dcb_remfromconf(handle, confId, AsCdt(party)) != 0) return DCBERR(), ApiErr(5);
  return true;
}

bool CR4DcbConf::DoSetPartyAttributes(int handle, int confId, CONF_PARTY_DESC* party) {
  if (dcb_setcde(handle, confId, AsCdt(party)) != 0) return DCBERR(), ApiErr(6);
  return true;
}

// Runs for each board handle and passes a digit event to the device whose conference it names. The
// lock is held through the delivery, so CloseConfBoard can't remove the record meanwhile.
long CR4DcbConf::DcbSrlHandler() {
  CCritSecLock lock(s_dcbLock);
  const long type = SrlEventType();
  if (type != DCBEV_DIGIT) {
    DCBERR(), Warn_(16, "Unexpected DCB event %lx, only DCBEV_DIGIT (%lx) enabled", type, DCBEV_DIGIT);
    return 0;
  }
  CSrlEvent event;
  event.Type = static_cast<int32_t>(DCBEV_DIGIT);
  event.Device = static_cast<int32_t>(SrlEventDevice());
  const long length = SrlEventLength();
  event.Length = static_cast<int32_t>(length);
  event.LastError = static_cast<int32_t>(SrlLastError(event.Device));
  // Oversized data is dropped whole here, not cut.
  if (length > CSrlEvent::kMaxData) {
    DCBERR(), Warn_(18, "Ignoring: Event data is %d bytes, max is %d and DCB_DIGITS size is %d",
                    static_cast<int>(length), CSrlEvent::kMaxData, static_cast<int>(sizeof(DCB_DIGITS)));
    return 0;
  }
  const void* data = SrlEventData();
  if (length > 0 && !data)
    DCBERR(), Warn_(17, "sr_getevtlen(0)=%d but sr_getevtdatap(0)=NULL", static_cast<int>(length));
  else if (length > 0)
    std::memcpy(event.Data, data, length);
  if (!s_conferences) {
    DCBERR(), Warn_(20, "Cannot get conference device for handle %d, conference list is null", event.Device);
    return 0;
  }
  // Several devices can share the board's handle, so the conference id at offset 1 of the data
  // picks the right one.
  const int32_t confId = Word(event.Data, 1);
  // Nothing may be thrown back into the library's thread.
  try {
    for (const DcbConference& c : *s_conferences)
      if (c.handle == event.Device && c.owner->GetConfId() == confId) {
        CDev::StaticOnTechEvent(c.owner, event);
        return 0;
      }
  } catch (...) {
    DCBERR(), StlErr_(21, "Error accessing list of conferences (handler).");
  }
  DCBERR(), Err_(19, "Can't get conference device for handle %d", event.Device);
  return 0;
}

bool CR4DcbConf::DoEventNotify(const CEvent& event) {
  auto* srl = dynamic_cast<const CSrlEvent*>(&event);
  if (!srl) return DCBERR(), Err(9, "Event pointer is NULL");
  // Other event types are no error; they are accepted without action.
  if (srl->Type != DCBEV_DIGIT) return true;
  unsigned char data[sizeof(DCB_DIGITS)] = {};
  std::memcpy(data, srl->Data, sizeof data);
  return OnDigitEvent(data);
}

// Reads the conference id at offset 1, the party's channel number at 5, its selector at 9 and the
// digits from 17. An event for a conference this device doesn't currently hold is ignored and
// counts as success.
bool CR4DcbConf::OnDigitEvent(const unsigned char* data) {
  if (Word(data, 1) != GetConfId()) return true;
  if (m_waiting) EndDigitWait();
  char digits[sizeof(DCB_DIGITS) - 16] = {};
  // For a structure of N bytes this copies the N-17 bytes from offset 17 to the end into an array
  // of N-16, so the last byte stays zero and strlen stops there.
  std::memcpy(digits, data + 17, sizeof digits - 1);
  // Digits that don't fit are dropped as a group, not in part, and m_overflow records the loss.
  if (std::strlen(m_digits) + std::strlen(digits) > kMaxDigits) return m_overflow = true, true;
  int count = 0, p1 = 0, p2 = 0;
  if (!GetPartyCount(&count, &p1, &p2)) return false;
  // The event names the party by channel number and selector, so each member's descriptor is
  // rebuilt from its parameters and compared until one has both.
  for (int i = 0; i < count; ++i) {
    CONFPARTYPARAMS params{};
    CONF_PARTY_DESC desc{};
    if (!GetPartyParams(i, &params) || !MakePartyDescriptor(params, &desc)) return false;
    if (desc.chan_num == Word(data, 5) && desc.chan_sel == Word(data, 9))
      return AppendDigits(digits, params.eTechType, params.iTechIndex);
  }
  return DCBERR(), Err(8, "Digit's Party %d not found among conferees", Word(data, 5));
}

// The three arrays run in parallel: entry n holds a digit and the member who dialled it. Adding
// "34" to "12" fills entries 2 and 3 and puts the terminator at 4. As n can reach kMaxDigits,
// m_digits needs one place more for the terminator.
bool CR4DcbConf::AppendDigits(const char* digits, TECHTYPE tech, int index) {
  size_t n = std::strlen(m_digits);
  for (const char* d = digits; *d && n < kMaxDigits; ++d, ++n) {
    m_digits[n] = *d;
    m_digitTech[n] = tech;
    m_digitIndex[n] = index;
  }
  m_digits[n] = '\0';
  return true;
}

// The common end of a wait, reached by a digit, the timer or an abort; all three complete the
// command as a success.
bool CR4DcbConf::EndDigitWait() {
  KillTechTimer(kDigitTimer);
  // Cleared before completing, so that a late timer or abort finds no wait and doesn't complete
  // the command twice.
  m_waiting = false;
  return OperationComplete(true);
}

// Static because it serves as the abort callback. With no wait running there is nothing to end and
// it reports success.
bool CR4DcbConf::AbortDigitWait(CDev* dev) {
  auto* self = static_cast<CR4DcbConf*>(dev);
  return !self->m_waiting || self->EndDigitWait();
}

// Time running out is a normal end of the wait, not an error; the caller learns from the empty
// digit buffer that nobody dialled.
bool CR4DcbConf::OnTechTimer(int timer) {
  KillTechTimer(static_cast<unsigned char>(timer));
  return !m_waiting || EndDigitWait();
}

// Completes at once if digits are already stored or no waiting time is given. Otherwise the
// command stays pending until EndDigitWait.
bool CR4DcbConf::StartDigitWait(int seconds) {
  SetAbortFunction(&CR4DcbConf::AbortDigitWait);
  if (m_digits[0] != '\0' || seconds <= 0) return OperationComplete(true);
  // The timer takes milliseconds, so 5 seconds become 5000. If it can't be started, the abort
  // function is withdrawn, since no wait exists to abort.
  if (!SetTechTimer(kDigitTimer, static_cast<UINT>(seconds) * 1000u)) return ClearAbortFunction(), false;
  m_waiting = true;
  return SetAsyncCompletion();
}
