// CCvtPair: the first part converts into the middle format, the second from
// there. Both run in the pair's own work area, so a middle format larger
// than input and output never overruns the caller's buffer.
#include "velim/cvtpair.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "velim/cvtmgr.h"
#include "velim/errors.h"
#include "velim/ovglobal.h"

namespace {

// Runs two converters one after the other behind the interface of one. DoConvert works in a buffer
// of the thread and copies the result back at the end, while compatibility and block sizes are
// combined from the answers of both parts around the fixed middle format. A part may itself be a
// pair, which is how longer chains are formed. CCvtMgr::Close frees the parts, which it gets from
// GetParts.
constexpr const char* kPairSource = "CvtPair";

// The stored line is the same for every caller, so the code is what tells the methods apart.
bool NotOpen(int code) {
  ErrStore(kPairSource, __LINE__);
  return Err_(code, "Converter not open"), false;
}

// Bytes that 'bytes' of input may grow to through one part.
long Peak(CConverter& part, long bytes) {
  // Input and output share the same memory, so the larger of the two counts. A part that is closed
  // or cannot tell its output size is taken as not growing the data.
  long out = 0;
  return part.IsOpen() && part.OutputBytesFor(bytes, &out) ? std::max(out, bytes) : bytes;
}

thread_local std::vector<unsigned char> t_work;

}  // namespace

CCvtPair::CCvtPair(CConverter* first, CConverter* second, const CDataFormat& middle)
    : m_pFirst(first), m_pSecond(second), m_Middle(middle) {}

bool CCvtPair::Reset() {
  if (!m_pFirst || !m_pSecond) return NotOpen(5);
  CDataFormat from, to;
  GetInputFormat(&from);
  GetOutputFormat(&to);
  m_pFirst->Open(from, m_Middle);
  m_pSecond->Open(m_Middle, to);
  return true;
}

// The middle format is fixed, so both halves must accept it; ok is written only when both could be
// asked.
bool CCvtPair::IsCompatible(const CDataFormat& from, const CDataFormat& to, bool* ok) {
  if (!m_pFirst || !m_pSecond) return NotOpen(6);
  bool first = false, second = false;
  if (!m_pFirst->IsCompatible(from, m_Middle, &first)) return false;
  if (!m_pSecond->IsCompatible(m_Middle, to, &second)) return false;
  *ok = first && second;
  return true;
}

const char* CCvtPair::GetName() {
  if (!m_pFirst || !m_pSecond) return "bool_CvtNotOpen";
  // Chain names are short; a longer one is cut to the buffer.
  std::string name = std::string(m_pFirst->GetName()) + '+' + m_pSecond->GetName();
  // copy writes no terminator, so one byte is kept free for the next line to fill. The returned
  // text lives in the pair and is overwritten by the next call.
  name.copy(m_szName, sizeof m_szName - 1);
  m_szName[std::min(name.size(), sizeof m_szName - 1)] = '\0';
  return m_szName;
}

bool CCvtPair::DoConvert(void* buffer, long inputBytes, long* outputBytes) {
  if (!m_pFirst || !m_pSecond) return NotOpen(3);
  long middleBytes = 0, limit = 0;
  // For 100 bytes, a first part that doubles and a second that quarters, the inner call gives 200
  // and the outer max(50, 200) = 200.
  const long peak = Peak(*m_pSecond, Peak(*m_pFirst, inputBytes));
  if (t_work.size() < static_cast<size_t>(peak)) t_work.resize(peak);
  std::memcpy(t_work.data(), buffer, inputBytes);
  if (!m_pFirst->DoConvert(t_work.data(), inputBytes, &middleBytes)) return false;
  if (!m_pSecond->DoConvert(t_work.data(), middleBytes, outputBytes)) return false;
  // limit stays 0 if the size cannot be told, and any output is then refused. The test has to come
  // before the copy back, which would otherwise write the excess into the caller's buffer.
  OutputBytesFor(inputBytes, &limit);
  if (*outputBytes > limit) {
    ErrStore("Convert", __LINE__);
    return Err_(18, "Internal error bad converter length BufferBytes=%ld, needed %ld", limit,
                *outputBytes),
           false;
  }
  std::memcpy(buffer, t_work.data(), *outputBytes);
  return true;
}

bool CCvtPair::GetBlockSizes(long* input, long* output) {
  if (!m_pFirst || !m_pSecond) return NotOpen(4);
  long i1 = 0, o1 = 0, i2 = 0, o2 = 0;
  if (!m_pFirst->GetBlockSizes(&i1, &o1) || !m_pSecond->GetBlockSizes(&i2, &o2)) return false;
  // The smallest middle size that is whole blocks for both parts. With blocks of 2 to 4 bytes and
  // 6 to 3 bytes, m is 12, so input is 12 / 4 * 2 = 6 and output 12 / 6 * 3 = 6. Neither o1 nor i2
  // may be 0.
  const long m = LeastCommonMultiple(static_cast<int>(o1), static_cast<int>(i2));
  *input = m / o1 * i1;
  *output = m / i2 * o2;
  return true;
}

bool CCvtPair::Clone(CConverter** out) {
  *out = nullptr;
  if (!m_pFirst || !m_pSecond) return NotOpen(1);
  CConverter* first = nullptr;
  CConverter* second = nullptr;
  // CloneConverter returns the parts already open, but the new pair is not; CloneConverter opens
  // it when the clone was asked for there. Whatever was cloned before a failure is closed again.
  if (!CCvtMgr::CloneConverter(&first, *m_pFirst)) return false;
  if (!CCvtMgr::CloneConverter(&second, *m_pSecond)) return CCvtMgr::Close(*first), false;
  *out = new (std::nothrow) CCvtPair(first, second, m_Middle);
  if (*out) return true;
  CCvtMgr::Close(*first);
  CCvtMgr::Close(*second);
  ErrStore(kPairSource, __LINE__);
  return Err_(2, "Not enough memory to clone converter pair."), false;
}

bool CCvtPair::GetParts(CConverter** first, CConverter** second) const {
  *first = m_pFirst;
  *second = m_pSecond;
  return true;
}
