// CTapiTrunk: caller id, called id and caller name from the call information.
#include <algorithm>
#include <cstring>

#include "tapibinding.h"
#include "velim/errors.h"
#include "tapitrunk.h"

namespace {
// A macro so that __LINE__ gives the failing line.
#define TAPISTORE() ErrStore("TapiTrunk", __LINE__)
}  // namespace

// Refills m_CallInfo from the current call. The buffer is zeroed first, so nothing from an earlier
// call shows through, and dwTotalSize must be set before the request because TAPI reads it to
// learn how much it may write.
bool CTapiTrunk::ReadCallInfo() {
  auto* info = reinterpret_cast<LINECALLINFO*>(m_CallInfo);
  std::memset(m_CallInfo, 0, sizeof m_CallInfo);
  info->dwTotalSize = kCallInfoSize;
  int32_t r = Tapi().getCallInfo ? Tapi().getCallInfo(m_hCall, info) : kTapiMissing;
  if (r != 0) return TAPISTORE(), Err(14, "'API error' lineGetCallInfo");
  // The call can succeed with a record that did not fit; that is reported as an error instead of
  // using a partial record.
  if (info->dwNeededSize > kCallInfoSize) return TAPISTORE(), Err(15, "'Buffer too small' lineGetCallInfo");
  return true;
}

// Reads the record anew on every call, then returns where the field lies. The offset is tested
// before the subtraction, so the unsigned difference cannot wrap. In a buffer of 1000 bytes,
// offset 990 with size 20 exceeds the 10 bytes left and gives size 0.
bool CTapiTrunk::FieldSize(InfoField field, uint32_t* size, uint32_t* offset) {
  if (!ReadCallInfo()) return false;
  const auto* info = reinterpret_cast<const LINECALLINFO*>(m_CallInfo);
  switch (field) {
    case InfoField::CallerId: *size = info->dwCallerIDSize, *offset = info->dwCallerIDOffset; break;
    case InfoField::CalledId: *size = info->dwCalledIDSize, *offset = info->dwCalledIDOffset; break;
    case InfoField::CallerName: *size = info->dwCallerIDNameSize, *offset = info->dwCallerIDNameOffset; break;
  }
  // A field outside the buffer is treated as absent.
  if (*offset > kCallInfoSize || *size > kCallInfoSize - *offset) *size = 0;
  return true;
}

// Reports the full length with its terminator even when the copy is cut short. For "5551234" and a
// size of 5, length is 8 and the buffer gets "5551".
bool CTapiTrunk::CopyField(InfoField field, char* buffer, int size, int* length) {
  uint32_t fieldSize = 0, offset = 0;
  if (!FieldSize(field, &fieldSize, &offset)) return false;
  const char* text = reinterpret_cast<const char*>(m_CallInfo) + offset;
  // Stops at the first zero byte or at the field's end, so text without a terminator is not
  // overrun.
  const size_t len = fieldSize ? strnlen(text, fieldSize) : 0;
  *length = static_cast<int>(len) + 1;
  // A size of zero or less asks for the length alone; the buffer is not touched and may be null.
  if (size <= 0) return true;
  const size_t copied = std::min(len, static_cast<size_t>(size) - 1);
  std::memcpy(buffer, text, copied);
  buffer[copied] = '\0';
  return true;
}

// Goes through FieldSize twice, so the record is read twice. If the second read fails, the ani
// result is already set.
bool CTapiTrunk::DoIsANIAvailable(bool* ani, bool* callerName) {
  uint32_t size = 0, offset = 0;
  if (!FieldSize(InfoField::CallerId, &size, &offset)) return false;
  *ani = size != 0;
  if (!FieldSize(InfoField::CallerName, &size, &offset)) return false;
  *callerName = size != 0;
  return true;
}

bool CTapiTrunk::DoIsDNISAvailable(bool* available) {
  uint32_t size = 0, offset = 0;
  if (!FieldSize(InfoField::CalledId, &size, &offset)) return false;
  *available = size != 0;
  return true;
}

bool CTapiTrunk::DoGetANI(char* buffer, int size, int* length) {
  return CopyField(InfoField::CallerId, buffer, size, length);
}

bool CTapiTrunk::DoGetDNIS(char* buffer, int size, int* length) {
  return CopyField(InfoField::CalledId, buffer, size, length);
}

bool CTapiTrunk::DoGetCallerName(char* buffer, int size, int* length) {
  return CopyField(InfoField::CallerName, buffer, size, length);
}
