// CConverter: opening, block arithmetic and the checked entry to DoConvert.
#include "velim/converter.h"
#include <cstdint>
#include <cstdlib>
#include "velim/errors.h"

namespace {

// Guards the entry to a block converter. Open checks the two formats, stores them, asks the
// derived class for its block sizes and resets its state; the other methods refuse to work before
// that. The size methods reckon with the ratio of the two blocks, and Convert uses them to check
// the buffer before it hands over to DoConvert, which works in place.
constexpr const char* kSource = "Convert";

// Gives false through the comma operator, so a caller reports and fails in one return; the code
// tells which method was called too early.
bool NotOpen(int code) {
  ErrStore(kSource, __LINE__);
  return Err_(code, "Internal error converter not open"), false;
}

// a * b / c rounded to nearest; -1 for a zero divisor or a result beyond 32 bits.
long MulDiv(long a, long b, long c) {
  if (c == 0) return -1;
  const int64_t p = int64_t{a} * b;
  // Rounding is done on absolute values and the sign put back after, so halves go away from zero:
  // 3 / 2 gives (3 + 1) / 2 = 2, and -3 / 2 gives -2.
  const int64_t ac = std::llabs(int64_t{c});
  int64_t q = (std::llabs(p) + ac / 2) / ac;
  if ((p < 0) != (c < 0)) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<long>(q);
}

}  // namespace

bool CConverter::Open(const CDataFormat& from, const CDataFormat& to) {
  bool ok = false;
  // A false return means the check itself failed; a pair that was checked and does not fit comes
  // back in ok and is reported below as code 1.
  if (!IsCompatible(from, to, &ok)) return false;
  if (!ok) {
    ErrStore(kSource, __LINE__);
    return Err_(1, "Incompatible converter %s, cannot convert from=[%d,%d,%ld,%d] to=[%d,%d,%ld,%d]",
                GetName(), from.GetCoding(), from.GetBitsPerSample(), from.GetSamplesPerSecond(),
                from.GetChannelCount(), to.GetCoding(), to.GetBitsPerSample(),
                to.GetSamplesPerSecond(), to.GetChannelCount()),
           false;
  }
  m_bOpen = true;
  // The formats must be stored before GetBlockSizes, as the rate converter derives its blocks from
  // them.
  m_From.Set(from);
  m_To.Set(to);
  if (!GetBlockSizes(&m_lInputBlock, &m_lOutputBlock)) return false;
  return Reset();
}

bool CConverter::GetInputBlockSize(long* size) {
  if (!m_bOpen) return NotOpen(2);
  *size = m_lInputBlock;
  return true;
}

bool CConverter::GetOutputBlockSize(long* size) {
  if (!m_bOpen) return NotOpen(3);
  *size = m_lOutputBlock;
  return true;
}

bool CConverter::GetInputFormat(CDataFormat* format) {
  if (!m_bOpen) return NotOpen(4);
  return format->Set(m_From);
}

bool CConverter::GetOutputFormat(CDataFormat* format) {
  if (!m_bOpen) return NotOpen(5);
  return format->Set(m_To);
}

// Rounds up to whole blocks: with blocks of 4 in and 1 out, 5 bytes need (4 / 4 + 1) * 1 = 2. Zero
// is handled apart because -1 / 4 truncates to 0 and would give one block.
bool CConverter::OutputBytesFor(long inputBytes, long* out) {
  if (!m_bOpen) return NotOpen(6);
  if (inputBytes < 0) {
    ErrStore(kSource, __LINE__);
    return Err_(7, "Internal error bad converter length lInputBytes=%ld < 0", inputBytes), false;
  }
  *out = inputBytes == 0 ? 0 : ((inputBytes - 1) / m_lInputBlock + 1) * m_lOutputBlock;
  return true;
}

// Finds the whole input blocks that yield at least outputBytes, and what they really yield: with
// blocks of 1 in and 4 out, 3 wanted bytes give input 1 and output 4.
bool CConverter::InputBytesFor(long outputBytes, long* input, long* output) {
  if (!m_bOpen) return NotOpen(8);
  if (outputBytes < 0) {
    ErrStore(kSource, __LINE__);
    return Err_(9, "Internal error bad converter length lOutputBytes=%ld", outputBytes), false;
  }
  const long blocks = outputBytes == 0 ? 0 : (outputBytes - 1) / m_lOutputBlock + 1;
  *input = blocks * m_lInputBlock;
  *output = blocks * m_lOutputBlock;
  return true;
}

// Scales by the block ratio without rounding up to blocks: 10 at 4 to 1 is 2.5 and gives 3.
bool CConverter::OutputAmountFor(long amount, long* out) {
  if (!m_bOpen) return NotOpen(10);
  if (amount < 0) {
    ErrStore(kSource, __LINE__);
    return Err_(11, "Internal error bad converter length lInputSeconds=%ld < 0", amount), false;
  }
  *out = MulDiv(m_lOutputBlock, amount, m_lInputBlock);
  // The amount is not negative here, so with positive blocks -1 cannot be a real result.
  if (*out == -1) {
    ErrStore(kSource, __LINE__);
    return Err_(12, "Internal error bad converter length lInputSeconds=%ld data overflow.", amount),
           false;
  }
  return true;
}

bool CConverter::InputAmountFor(long amount, long* out) {
  if (!m_bOpen) return NotOpen(13);
  if (amount < 0) {
    ErrStore(kSource, __LINE__);
    return Err_(14, "Internal error bad converter length lOutputSeconds=%ld < 0", amount), false;
  }
  *out = MulDiv(m_lInputBlock, amount, m_lOutputBlock);
  if (*out == -1) {
    ErrStore(kSource, __LINE__);
    return Err_(15, "Internal error bad converter length lOutputSeconds=%ld data overflow.", amount),
           false;
  }
  return true;
}

bool CConverter::Convert(void* buffer, long inputBytes, long bufferBytes, long* outputBytes) {
  if (!m_bOpen) return NotOpen(16);
  *outputBytes = 0;
  // Empty input succeeds here, so DoConvert is not called with nothing to do.
  if (inputBytes == 0) return true;
  if (inputBytes < 0) {
    ErrStore(kSource, __LINE__);
    return Err_(17, "Internal error bad converter length InputBytes=%ld", inputBytes), false;
  }
  long needed = 0;
  if (!OutputBytesFor(inputBytes, &needed)) return false;
  // The result replaces the input in the same buffer, so an expanding converter needs room beyond
  // its input: 8 bytes at 1 to 2 need 16.
  if (bufferBytes < needed) {
    ErrStore(kSource, __LINE__);
    return Err_(18, "Internal error bad converter length BufferBytes=%ld, needed %ld", bufferBytes,
                needed),
           false;
  }
  return DoConvert(buffer, inputBytes, outputBytes);
}
