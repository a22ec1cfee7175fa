// CPymDev: binding, ownership, language and stream list of one element.
#include "telephony/pymdev.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/builtins.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymdevmonitor.h"
#include "velim/dev.h"
#include "velim/enum_names.h"
#include "velim/stream.h"
#include "velim/streamlist.h"
#include "velim/streammgr.h"

// Holds what one element knows of its device, from binding to release. SetDev ties a device to the
// element and tells CPymDevMgr, which then finds the element by the device's type and index; Clear
// undoes both and returns the fields to their resting values. The text area, stream list and
// monitor are made on first need.
const char* res_type_name(RESTYPE type) { return StripPrefix(ResTypeToStr(type)); }

CPymDev::CPymDev() = default;

// Few elements ever take a text result: each gets its area on first use.
char* CPymDev::ResultArea() {
  if (!m_szResult) {
    m_szResult = std::make_unique_for_overwrite<char[]>(kPymResultSize);
    m_szResult[0] = '\0';
  }
  return m_szResult.get();
}

CPymDev::~CPymDev() { CloseStreams(); }

// Lets go of the device without closing it; undo_open, for one, calls CDevMgr::Close itself
// afterwards. Unbound works from the key kept at binding, so the device is not touched here and
// may already be gone.
void CPymDev::Clear() {
  CloseStreams();
  MarkFree();
  if (m_pDev) CPymDevMgr::Unbound(*this);
  m_pDev = nullptr;
  m_nOwner = -1;
  m_bBusy = false;
  m_bCurrent = false;
  m_nWaiter = -1;
  m_bAsyncWait = m_bAsync = m_bAsyncCall = false;
  m_nGetSetType = GetSetType_None;
  if (m_szResult) m_szResult[0] = '\0';
  m_bResult = false;
  m_nResult = 0;
  m_szLanguage[0] = '\0';
  m_bListMode = false;
  m_bCallAnalysis = true;
  // The monitor may be the caller (a Closed state change): it is freed later.
  if (m_pMonitor) CPymDevMgr::RetireMonitor(std::move(m_pMonitor));
}

// m_pDev must be set before Bound runs, because Bound reads the type and index through it. A
// second device is refused until Clear has run.
bool CPymDev::SetDev(CDev* dev) {
  if (m_pDev) return log_errorf("Resource 0x%p is already assigned to this element.", static_cast<void*>(m_pDev)), false;
  if (!dev) return log_errorf("Cannot assign a NULL resource to this element."), false;
  m_pDev = dev;
  CPymDevMgr::Bound(*this);
  return true;
}

// Frees the element for AddDev but leaves the device bound: FindUsed then skips it, while
// IsPymDevInList still counts it until Clear.
void CPymDev::MarkFree() {
  m_bUsed = false;
  CPymDevMgr::Freed(*this);
}

bool CPymDev::GetDev(CDev** dev) const {
  if (!dev) return log_errorf("Cannot return resource through a NULL reference."), false;
  *dev = m_pDev;
  return true;
}

RESTYPE CPymDev::GetResType() const { return m_pDev ? m_pDev->GetResType() : RESTYPE_Undefined; }

int CPymDev::GetResIndex() const { return m_pDev ? m_pDev->GetResIndex() : -1; }

bool CPymDev::GetOwner(int* task) const {
  *task = m_nOwner;
  return true;
}

bool CPymDev::GetWaiter(int* task) const {
  *task = m_nWaiter;
  return true;
}

// A name that is too long leaves the previous language in place.
bool CPymDev::SetLanguage(const char* name) {
  if (std::strlen(name) > kPymLanguageSize - 1)
    return log_errorf("Language name '%s' is too long. Length must be less than %d characters.", name,
                      kPymLanguageSize - 1), false;
  std::strcpy(m_szLanguage, name);
  return true;
}

bool CPymDev::AddStream(const CStream& stream) {
  if (!m_pStreams && !CStreamMgr::OpenList(&m_pStreams)) {
    m_pStreams = nullptr;
    return false;
  }
  return CStreamMgr::AddCopy(static_cast<CStreamList&>(*m_pStreams), stream);
}

void CPymDev::CloseStreams() {
  if (m_pStreams) CStreamMgr::Close(m_pStreams);
  m_pStreams = nullptr;
}

bool CPymDev::GetStreams(CStream** list) const {
  *list = m_pStreams;
  return m_pStreams != nullptr;
}

// The streams are dropped even when the mode stays the same.
void CPymDev::SetListMode(bool on) {
  CloseStreams();
  m_bListMode = on;
}

// The element keeps ownership; callers only borrow the pointer, which Clear moves to the manager's
// retired list.
bool CPymDev::GetMonitor(CPymDevMonitor** monitor) {
  if (!m_pMonitor) {
    m_pMonitor.reset(new (std::nothrow) CPymDevMonitor);
    if (!m_pMonitor) return log_errorf("Not enough memory to allocate CPymDevMonitor."), false;
    m_pMonitor->SetElem(this);
  }
  *monitor = m_pMonitor.get();
  return true;
}
