// CStream: the base answers, attributes, units and reference count.
#include "velim/stream.h"
#include "velim/enum_names.h"
#include "velim/errors.h"

namespace {

// Gives the answers a stream has unless its class overrides them. Data operations fail through
// NotSupported with a numbered error, while format, start position, length and append mode are
// kept in members. Positions and lengths stay in the units they were set in and are converted on
// request by ConvertUnits, which may need the format from GetFormat. Lifetime runs by reference
// count: AddRef shares the object, and the last Release closes and deletes it.
bool NotSupported(int code, const char* operation) {
  ERRSTORE();
  return Err_(code, "Not supported CStream::%s", operation), false;
}

}  // namespace

bool CStream::Read(void*, long, long, long*, bool*) { return NotSupported(1, "Read"); }
bool CStream::Write(const void*, long, long*) { return NotSupported(2, "Write"); }
bool CStream::GetBufferDataSize(long*) { return NotSupported(15, "GetBufferDataSize"); }
bool CStream::GetBufferFreeSize(long*) { return NotSupported(16, "GetBufferFreeSize"); }
bool CStream::GetLastBufferReadInfo(long*, long*, unsigned long*) {
  return NotSupported(17, "GetLastBufferReadInfo");
}
bool CStream::IsEndOfStream() { return NotSupported(20, "IsEndOfStream"); }
bool CStream::GetTotalWrittenCount(long*) { return NotSupported(19, "GetTotalWrittenCount"); }
bool CStream::GetTotalReadCount(long*) { return NotSupported(18, "GetTotalReadCount"); }
bool CStream::SetBufferSize(long) { return NotSupported(22, "SetBufferSize"); }
bool CStream::SetMonitor(CStreamMonitor*) { return NotSupported(24, "SetMonitor"); }
bool CStream::SetEndOfStream() { return NotSupported(23, "SetEndOfStream"); }
bool CStream::ClearEndOfStream() { return NotSupported(14, "ClearEndOfStream"); }
bool CStream::ClearBuffer() { return NotSupported(13, "ClearBuffer"); }
bool CStream::ResetBuffer() { return NotSupported(21, "ResetBuffer"); }
bool CStream::GetFileName(char**, bool*) { return NotSupported(4, "GetFileName"); }
bool CStream::GetFileType(FILETYPE*) { return NotSupported(5, "GetFileType"); }
bool CStream::GetBytesOffset(long*) { return NotSupported(6, "GetBytesOffset"); }
bool CStream::GetByteCount(long*) { return NotSupported(7, "GetByteCount"); }
bool CStream::GetPrompt(CPrompt*) { return NotSupported(8, "GetPrompt"); }

bool CStream::GetLength(long* length, UNITS units) {
  if (!m_bLengthSet) return ERRSTORE(), Err_(10, "Stream: Length not known"), false;
  return ConvertUnits(m_lLength, m_eLengthUnits, length, units);
}

// A plain stream counts as a list of one whose member is itself, so CStreamHandleList::Open can
// walk a stream and a list alike. GetMember takes no reference.
bool CStream::GetCount(long* count) {
  *count = 1;
  return true;
}

bool CStream::GetMember(long index, CStream** member) {
  if (index != 0) return ERRSTORE(), Err_(9, "'Stream: Bad index' Index=%ld Count=1", index), false;
  *member = this;
  return true;
}

bool CStream::GetFormat(CDataFormat* format) {
  // QueryFormat is skipped once it has succeeded. A failed query leaves the flag unset and is
  // tried again on the next call.
  if (!m_bFormatQueried) {
    if (!QueryFormat()) return false;
    m_bFormatQueried = true;
  }
  if (!m_bFormatKnown) return ERRSTORE(), Err_(11, "Stream format unknown"), false;
  return format->Set(m_Format);
}

bool CStream::SetFormat(const CDataFormat& format) {
  m_Format.Set(format);
  m_bFormatKnown = true;
  return true;
}

bool CStream::SetStartPos(long position, UNITS units) {
  m_lStartPos = position;
  m_eStartUnits = units;
  return true;
}

bool CStream::GetStartPos(long* position, UNITS units) {
  return ConvertUnits(m_lStartPos, m_eStartUnits, position, units);
}

bool CStream::SetLength(long length, UNITS units) {
  m_lLength = length;
  m_eLengthUnits = units;
  m_bLengthSet = true;
  return true;
}

// Setting the current value again succeeds without a check. Turning append on needs a raw file;
// turning it off does not.
bool CStream::SetAppend(bool append) {
  if (append == m_bAppending) return true;
  if (append && !IsRawFile()) return NotSupported(12, "SetAppend(true)");
  m_bAppending = append;
  return true;
}

bool CStream::ConvertUnits(long value, UNITS from, long* out, UNITS to) {
  // Zero and equal units need no format, so a stream whose format is unknown can still answer, for
  // example, a start position of 0.
  if (value == 0 || from == to) {
    *out = value;
    return true;
  }
  CDataFormat format;
  if (!GetFormat(&format)) return false;
  if (from == UNITS_Tenths && to == UNITS_Bytes) return format.TenthsToBytes(value, out);
  if (from == UNITS_Bytes && to == UNITS_Tenths) return format.BytesToTenths(value, out);
  ERRSTORE();
  return Err_(3, "Not supported CStream::ConvertUnits(%s,%s)", UnitsToStr(from), UnitsToStr(to)), false;
}

// The reference count is left out, as it belongs to the object. Copying m_bFormatQueried along
// with the format spares the target a query that the source has already made.
bool CStream::CopyAttributes(const CStream& o) {
  m_Format.Set(o.m_Format);
  m_eStartUnits = o.m_eStartUnits;
  m_eLengthUnits = o.m_eLengthUnits;
  m_lStartPos = o.m_lStartPos;
  m_lLength = o.m_lLength;
  m_bFormatQueried = o.m_bFormatQueried;
  m_bLengthSet = o.m_bLengthSet;
  m_bFormatKnown = o.m_bFormatKnown;
  m_bAppending = o.m_bAppending;
  m_bExposeSegment = o.m_bExposeSegment;
  m_bPageBreak = o.m_bPageBreak;
  return true;
}

bool CStream::AddRef(CStream** out) {
  ++m_lRefCount;
  *out = this;
  return true;
}

bool CStream::Release() {
  if (--m_lRefCount > 0) return true;
  // Close runs while the object is still whole. After the delete no member may be touched, so the
  // result is a constant.
  Close();
  delete this;
  return true;
}
