// CStreamHandleList: one member handle per exposed member stream.
#include <cstddef>
#include <new>
#include "velim/errors.h"
#include "velim/streamhandle.h"

// Opens and owns one handle for each member a stream reports through GetCount and GetMember. Open
// first closes what an earlier call left, then OpenMember gets a handle from the factory, opens it
// on the member and appends it. A failure at one member closes the whole list, so a list is open
// completely or not at all.
CStreamHandleList::~CStreamHandleList() { Close(); }

bool CStreamHandleList::Close() {
  if (m_pHandles == nullptr) return true;
  for (CStreamHandle* h : *m_pHandles) {
    h->Close();
    delete h;
  }
  delete m_pHandles;
  m_pHandles = nullptr;
  return true;
}

// A closed list counts as empty.
bool CStreamHandleList::GetCount(long* count) {
  *count = m_pHandles ? static_cast<long>(m_pHandles->size()) : 0;
  return true;
}

bool CStreamHandleList::GetHandle(long index, CStreamHandle** out) {
  if (m_pHandles == nullptr) return ERRSTORE(), Err_(5, "Handle list bad index %ld. List is empty", index), false;
  const long count = static_cast<long>(m_pHandles->size());
  if (index < 0 || index >= count) {
    ERRSTORE();
    return Err_(6, "Handle list index %ld is out of range %ld", index, count), false;
  }
  *out = (*m_pHandles)[static_cast<size_t>(index)];
  return true;
}

bool CStreamHandleList::OpenMember(CStream& stream, long index, bool forWriting) {
  CStream* member = nullptr;
  if (!stream.GetMember(index, &member)) return false;
  if (m_pFactory == nullptr) return ERRSTORE(), Err_(9, "No stream handle factory for this stream"), false;
  CStreamHandle* handle = nullptr;
  if (!m_pFactory->NewStreamHandle(&handle)) return false;
  if (!handle->Open(*member, forWriting)) {
    delete handle;
    return false;
  }
  // The vector does not hold the handle until push_back succeeds, so on failure it is closed and
  // deleted here; Close would not find it.
  try {
    m_pHandles->push_back(handle);
  } catch (const std::exception&) {
    handle->Close();
    delete handle;
    return ERRSTORE(), StlErr_(8, "CStreamHandleList::Add"), false;
  }
  return true;
}

bool CStreamHandleList::Open(const CStream& stream, bool forWriting) {
  Close();
  m_pHandles = new (std::nothrow) std::vector<CStreamHandle*>;
  if (m_pHandles == nullptr) return ERRSTORE(), Err_(1, "Not enough memory to allocate stream handle list"), false;
  try {
    m_pHandles->reserve(16);
  } catch (const std::exception&) {
    Close();
    return ERRSTORE(), StlErr_(2, "CStreamHandleList::Create"), false;
  }
  // GetCount and GetMember are not const, as a stream list may compute its segment on the first
  // call.
  auto& s = const_cast<CStream&>(stream);
  long n = 0;
  bool ok = s.GetCount(&n);
  for (long i = 0; ok && i < n; ++i) ok = OpenMember(s, i, forWriting);
  if (!ok) Close();
  return ok;
}
