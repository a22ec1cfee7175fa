// CStreamList: members, the exposed segment and reading across members.
#include "velim/streamlist.h"
#include <algorithm>
#include <new>
#include "velim/errors.h"
#include "velim/streammgr.h"

namespace {

// Tenths a member still plays from its own start position.
bool PlayableTenths(CStream& member, long* tenths) {
  // When LengthSet() is true the length is what plays and is used as it stands. Otherwise it
  // covers the whole data and the start comes off: 100 tenths from 30 leave 70, and a start past
  // the end leaves 0.
  long length = 0, start = 0;
  if (!member.GetLength(&length, UNITS_Tenths) || !member.GetStartPos(&start, UNITS_Tenths)) return false;
  if (length < 0) {
    ERRSTORE();
    return Err_(13, "Length of data '%ld' is less than zero. On reason is the header may be corrupt.", length), false;
  }
  *tenths = member.LengthSet() ? length : std::max(0L, length - start);
  return true;
}

}  // namespace

CStreamList::~CStreamList() { Clear(); }

// A null vector stands for an empty list, so a second call, such as the destructor's after Close,
// finds nothing to do.
bool CStreamList::Clear() {
  if (m_pMembers == nullptr) return true;
  for (CStream* member : *m_pMembers) CStreamMgr::Close(member);
  delete m_pMembers;
  m_pMembers = nullptr;
  return true;
}

bool CStreamList::Close() { return Clear(); }

bool CStreamList::AddCopy(const CStream& stream) {
  if (m_pMembers == nullptr) {
    m_pMembers = new (std::nothrow) std::vector<CStream*>;
    if (m_pMembers == nullptr) return ERRSTORE(), Err_(6, "Not enough memory to copy stream"), false;
  }
  CStream* copy = nullptr;
  // This takes a reference to the same object, so the start and length that ComputeSegment sets on
  // a member are seen by its other holders too.
  CStreamMgr::OpenCopy(&copy, stream);
  try {
    m_pMembers->push_back(copy);
  } catch (const std::exception&) {
    CStreamMgr::Close(copy);
    return ERRSTORE(), StlErr_(7, "CStreamList::AddCopy"), false;
  }
  return true;
}

bool CStreamList::GetListCount(long* count) const {
  *count = m_pMembers ? static_cast<long>(m_pMembers->size()) : 0;
  return true;
}

bool CStreamList::GetListStream(long index, CStream** member) {
  long count = 0;
  GetListCount(&count);
  if (count == 0) {
    ERRSTORE();
    return Err_(3, "Stream: Bad index CStreamList::GetListStream, Index=%ld Count=0", index), false;
  }
  if (index < 0 || index >= count) {
    ERRSTORE();
    return Err_(4, "Stream: Bad index CStreamList::GetListStream, Index=%ld Count=%ld", index, count), false;
  }
  *member = (*m_pMembers)[static_cast<size_t>(index)];
  return true;
}

// std::all_of is true for an empty range, hence the extra tests: a list without members is neither
// file, prompt nor memory.
template <class Pred>
static bool AllMembers(const std::vector<CStream*>* members, Pred pred) {
  return members != nullptr && !members->empty() && std::all_of(members->begin(), members->end(), pred);
}

bool CStreamList::IsFile() const {
  return AllMembers(m_pMembers, [](const CStream* s) { return s->IsFile(); });
}

bool CStreamList::IsPrompt() const {
  return AllMembers(m_pMembers, [](const CStream* s) { return s->IsPrompt(); });
}

bool CStreamList::IsMemory() const {
  return AllMembers(m_pMembers, [](const CStream* s) { return s->IsMemory(); });
}

bool CStreamList::Write(const void*, long, long*) {
  return ERRSTORE(), Err_(10, "Not supported: CStreamList::DoWrite"), false;
}

// The segment runs from the member holding the list's start position until
// the list's length is used up, counted in what each member plays.
bool CStreamList::ComputeSegment() {
  if (m_bSegmentComputed) return true;
  // Computed once, because the pass moves the first member's start position and a second pass
  // would move it again.
  m_bSegmentComputed = true;
  // These zeros remain when the start lies beyond the last member: the segment is then empty.
  m_lFirstSegMember = m_lSegMemberCount = 0;
  long start = 0, n = 0, sum = 0;
  if (!GetStartPos(&start, UNITS_Tenths)) return false;
  GetListCount(&n);
  for (long i = 0; i < n; ++i) {
    CStream& member = *(*m_pMembers)[static_cast<size_t>(i)];
    long len = 0;
    if (!PlayableTenths(member, &len)) return false;
    // Take members playing 50 and 30 tenths and a start of 60: the first ends at 50 and the second
    // at 80, so the second is chosen and its own start moves on by 10.
    if (sum + len >= start) {
      long own = 0;
      if (!member.GetStartPos(&own, UNITS_Tenths) || !member.SetStartPos(own + start - sum, UNITS_Tenths)) return false;
      m_lFirstSegMember = i;
      return SegmentFrom(i);
    }
    sum += len;
  }
  return true;
}

// Without a set length the segment runs to the end of the list. With one it stops at the member
// where the length is used up: for 60 tenths over members playing 40 and 30, the count is 2 and
// the second is cut to 20.
bool CStreamList::SegmentFrom(long first) {
  long n = 0;
  GetListCount(&n);
  m_lSegMemberCount = n - first;
  if (!LengthSet()) return true;
  long total = 0, running = 0;
  if (!GetLength(&total, UNITS_Tenths)) return false;
  for (long j = first; j < n; ++j) {
    CStream& member = *(*m_pMembers)[static_cast<size_t>(j)];
    long len = 0;
    if (!PlayableTenths(member, &len)) return false;
    if (running + len >= total) {
      m_lSegMemberCount = j - first + 1;
      return member.SetLength(total - running, UNITS_Tenths);
    }
    running += len;
  }
  return true;
}

// Counts the whole list or just the segment, depending on the expose flag. GetMember makes the
// same choice, so its indexes match this count.
bool CStreamList::GetCount(long* count) {
  bool expose = false;
  GetExposeSegment(&expose);
  if (!expose) return GetListCount(count);
  if (!ComputeSegment()) return false;
  *count = m_lSegMemberCount;
  return true;
}

bool CStreamList::GetMember(long index, CStream** member) {
  bool expose = false;
  GetExposeSegment(&expose);
  if (!expose) return GetListStream(index, member);
  if (!ComputeSegment()) return false;
  if (index < 0 || index >= m_lSegMemberCount) {
    ERRSTORE();
    return Err_(4, "Stream: Bad index CStreamList::GetListStream, Index=%ld Count=%ld", index, m_lSegMemberCount),
           false;
  }
  return GetListStream(m_lFirstSegMember + index, member);
}

// Reached through CStream::GetFormat. The list has a format only when its members agree, so they
// are compared with the first one, and SetFormat keeps the answer.
bool CStreamList::QueryFormat() {
  long n = 0;
  GetListCount(&n);
  if (n == 0) return ERRSTORE(), Err_(11, "Stream format unknown. Stream list is empty"), false;
  CDataFormat first;
  if (!(*m_pMembers)[0]->GetFormat(&first)) return false;
  for (long i = 1; i < n; ++i) {
    CDataFormat other;
    if (!(*m_pMembers)[static_cast<size_t>(i)]->GetFormat(&other)) return false;
    if (!(other == first)) {
      ERRSTORE();
      return Err_(12, "Stream format unknown. Stream list members have different formats"), false;
    }
  }
  return SetFormat(first);
}

// A member that delivers nothing without its end flag ends the read: it has
// no data now (a buffered stream) and asking again would spin.
bool CStreamList::Read(void* buffer, long count, long bufferSize, long* read, bool* endOfStream) {
  *read = 0;
  *endOfStream = true;
  long n = 0;
  GetListCount(&n);
  if (count < 1 || n == 0) return true;
  if (!m_bReadingStarted) {
    if (!ComputeSegment()) return false;
    m_lReadPos = m_lFirstSegMember;
    m_bReadingStarted = true;
  }
  // An empty segment puts last below m_lReadPos, so the loop is skipped and the end is reported.
  const long last = m_lFirstSegMember + m_lSegMemberCount - 1;
  auto* out = static_cast<unsigned char*>(buffer);
  while (m_lReadPos <= last && *read < count) {
    const long wanted = count - *read;
    long got = 0;
    // Must start as false: CStringStream::Read, for one, writes the flag only at its end.
    bool memberEnd = false;
    CStream* member = (*m_pMembers)[static_cast<size_t>(m_lReadPos)];
    if (!member->Read(out + *read, wanted, std::max(wanted, bufferSize - *read), &got, &memberEnd)) return false;
    if (got > wanted) return ERRSTORE(), Err_(8, "Internal error:  CStreamList::Read(1)"), false;
    *read += got;
    // A member can deliver its final bytes together with its end flag, and the loop then fills the
    // rest of the buffer from the next one. After 30 of 100 bytes, the next member is asked for
    // 70.
    if (memberEnd) ++m_lReadPos;
    else if (got == 0) break;
  }
  *endOfStream = m_lReadPos > last;
  return true;
}
