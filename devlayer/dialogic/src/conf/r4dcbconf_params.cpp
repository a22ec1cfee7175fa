// CR4DcbConf: the parameters by REGID (digits, talkers, board parameters,
// attribute bits and time slots added to the conference).
#include <cstdio>
#include <cstring>

#include "dcbinternal.h"
#include "r4dcbconf.h"
#include "vendor/dcb.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"

namespace {

// WhoIsTalking returns one text of fixed fields, so at most 32 talkers of 4 characters each fill
// 128 characters plus the terminator.
constexpr int kMaxTalkers = 32;
constexpr int kTalkerField = 4;
// "dcbB" takes 4 characters, the longest int 11 and the terminator 1, so 16 bytes hold the name
// for any board index.
constexpr int kDcbBoardNameSize = 16;

// Error codes for one kind of access. The initialisers below rely on this order: kGetInt{244, 245}
// reports 244 for a wrong index count and 245 for a REGID that access doesn't handle.
struct KindCodes {
  int badCount, unknown;
};
constexpr KindCodes kGetBool{241, 251}, kGetInt{244, 245}, kGetStr{239, 249};
constexpr KindCodes kSetInt{242, 243}, kSetBool{240, 250}, kSetStr{238, 248};
const CR4XxConf::TimeslotCodes kTimeslotCodes{"R4DcbConfGS", 13, 14, 15};

// The number of index values each handled REGID takes; -1: not handled.
int IndexCount(REGID id) {
  // A REGID listed here still has to be in the 'known' test of the Get or Set method; this table
  // covers all kinds of access together and says nothing about which of them accept it.
  switch (id) {
    case REGID_R4ConfPartyAttrBits:
    case REGID_R4DcbConfBoardParam:
    case REGID_R4ConfPartySCBAttrBits: return 1;
    case REGID_R4ConfAddTimeslot: return 2;
    case REGID_R4ConfAttrBits:
    case REGID_R4ConfAddPartyAttrBits:
    case REGID_R4DcbConfActiveTalker:
    case REGID_R4DcbConfVolumeControlDigits:
    case REGID_R4DcbConfGetDigit:
    case REGID_R4DcbConfExtractDigit:
    case REGID_R4DcbConfDigitBufferOverflow:
    case REGID_R4DcbConfEnableDigitDetection:
    case REGID_R4DcbConfDigitPartyTechType:
    case REGID_R4DcbConfDigitPartyTechIndex:
    case REGID_R4DcbConfToneClamping:
    case REGID_R4DcbConfWhoIsTalking: return 0;
    default: return -1;
  }
}

}  // namespace

// Shared entry check of the six parameter methods. 'known' is tested before the count, so the -1
// that IndexCount gives for an unhandled REGID is never compared with a real count. Callers may
// read indexes[] only after this returns true.
bool CR4DcbConf::CheckIndexCount(REGID id, int count, int wanted, int badCountCode, int unknownCode, bool known) {
  if (!known) return DCBGSERR(), Err(unknownCode, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != wanted)
    return DCBGSERR(), Err(badCountCode, "'Device RegId not supported' Bad nr. input params (%d)", count);
  return ClearAbortFunction();
}

// Each case that breaks ends in the common OperationComplete(true); a helper that fails has
// already stored its error, so the method just returns false.
bool CR4DcbConf::DoSetInt(REGID id, const int* indexes, int count, int value) {
  const bool known = id == REGID_R4ConfAttrBits || id == REGID_R4ConfAddPartyAttrBits ||
                     id == REGID_R4ConfPartyAttrBits || id == REGID_R4DcbConfGetDigit ||
                     id == REGID_R4DcbConfEnableDigitDetection || id == REGID_R4DcbConfBoardParam ||
                     id == REGID_R4ConfPartySCBAttrBits;
  if (!CheckIndexCount(id, count, IndexCount(id), kSetInt.badCount, kSetInt.unknown, known)) return false;
  switch (id) {
    case REGID_R4ConfAttrBits: SetConfAttrBits(value); break;
    case REGID_R4ConfAddPartyAttrBits: SetAddPartyAttrBits(value); break;
    case REGID_R4ConfPartyAttrBits:
      if (!SetPartyAttr(indexes[0], value)) return false;
      break;
    case REGID_R4ConfPartySCBAttrBits:
      if (!SetSlotAttr(indexes[0], value)) return false;
      break;
    // The helper's result goes straight back, past the common completion below, because starting a
    // wait for digits is not yet the end of the operation.
    case REGID_R4DcbConfGetDigit: return StartDigitWait(value);
    case REGID_R4DcbConfEnableDigitDetection:
      if (!EnableDigitDetection(value)) return false;
      break;
    // The 'known' test leaves only REGID_R4DcbConfBoardParam for this branch; a REGID added to
    // that test without its own case would end up here and read indexes[0].
    default: {
      int32_t v = value;
      if (!BoardParam(indexes[0], &v, true, 12)) return false;
    }
  }
  return OperationComplete(true);
}

bool CR4DcbConf::DoSetBool(REGID id, const int*, int count, bool value) {
  const bool known = id == REGID_R4DcbConfActiveTalker || id == REGID_R4DcbConfToneClamping;
  if (!CheckIndexCount(id, count, 0, kSetBool.badCount, kSetBool.unknown, known)) return false;
  // The board parameter is passed by address as a 32-bit integer, so the bool is widened first;
  // handing over the address of the bool would let the library read past it.
  int32_t v = value ? 1 : 0;
  const bool talker = id == REGID_R4DcbConfActiveTalker;
  if (!BoardParam(talker ? MSG_ACTID : MSG_TONECLAMP, &v, true, talker ? 1 : 9)) return false;
  return OperationComplete(true);
}

bool CR4DcbConf::DoSetStr(REGID id, const int*, int count, const char* value) {
  const bool known = id == REGID_R4DcbConfVolumeControlDigits;
  if (!CheckIndexCount(id, count, 0, kSetStr.badCount, kSetStr.unknown, known)) return false;
  // The value must be a terminated string, as its length is taken before anything else. Only
  // lengths 0 and 3 get through, which keeps the copy below within the array.
  const size_t length = std::strlen(value);
  if (length != 0 && length != 3)
    return DCBGSERR(), Err(4, "Bad parameter %s, must be empty string or 3 digits", value);
  unsigned char digits[4] = {0, 0, 0, 0};
  // The first byte is 1 when digits are given and the other three hold their numeric values: "127"
  // becomes {1, 1, 2, 7}. An empty string leaves all four bytes 0.
  if (length == 3)
    for (int i = 0; i < 4; ++i) digits[i] = i == 0 ? 1 : static_cast<unsigned char>(value[i - 1] - '0');
  if (!BoardParam(MSG_VOLDIG, digits, true, 5)) return false;
  return OperationComplete(true);
}

bool CR4DcbConf::DoGetInt(REGID id, const int* indexes, int count, int* value) {
  const bool known = id == REGID_R4DcbConfDigitPartyTechType || id == REGID_R4DcbConfDigitPartyTechIndex ||
                     id == REGID_R4ConfAddTimeslot;
  if (!CheckIndexCount(id, count, IndexCount(id), kGetInt.badCount, kGetInt.unknown, known)) return false;
  // Both sender queries describe the digit at the front of the buffer, the one ExtractDigit hands
  // out next. They must therefore be asked before that digit is extracted; with no digit stored
  // they give -1.
  const bool empty = m_digits[0] == '\0';
  if (id == REGID_R4DcbConfDigitPartyTechType)
    *value = empty ? -1 : static_cast<int>(m_digitTech[0]);
  else if (id == REGID_R4DcbConfDigitPartyTechIndex)
    *value = empty ? -1 : m_digitIndex[0];
  else if (!AddTimeslot(indexes[0], indexes[1], kTimeslotCodes, value))
    return false;
  return OperationComplete(true);
}

bool CR4DcbConf::DoGetBool(REGID id, const int*, int count, bool* value) {
  const bool known = id == REGID_R4DcbConfDigitBufferOverflow || id == REGID_R4DcbConfToneClamping;
  if (!CheckIndexCount(id, count, 0, kGetBool.badCount, kGetBool.unknown, known)) return false;
  if (id == REGID_R4DcbConfDigitBufferOverflow) {
    *value = m_overflow;
    // Reading the overflow flag clears it, so a second read gives false unless the flag has been
    // set again in between.
    m_overflow = false;
  } else {
    int32_t v = 0;
    if (!BoardParam(MSG_TONECLAMP, &v, false, 10)) return false;
    *value = v != 0;
  }
  return OperationComplete(true);
}

bool CR4DcbConf::DoGetStr(REGID id, const int*, int count, char* buffer, int size, int* needed) {
  const bool known = id == REGID_R4DcbConfExtractDigit || id == REGID_R4DcbConfWhoIsTalking;
  if (!CheckIndexCount(id, count, 0, kGetStr.badCount, kGetStr.unknown, known)) return false;
  const bool ok = id == REGID_R4DcbConfExtractDigit ? ExtractDigit(buffer, size, needed)
                                                    : WhoIsTalking(buffer, size, needed);
  return ok && OperationComplete(true);
}

// Takes the front digit out of the buffer as a one-character string. An empty buffer gives an
// empty string and still counts as success.
bool CR4DcbConf::ExtractDigit(char* buffer, int size, int* needed) {
  *needed = 2;
  // A size of 0 only asks for the space needed, so it must return before the digit is removed.
  if (size == 0) return true;
  if (size < 2) return DCBGSERR(), Err(6, "Return buffer is %d bytes, must be at least %d", size, 2);
  buffer[0] = m_digits[0];
  buffer[1] = '\0';
  if (m_digits[0] == '\0') return true;
  const size_t n = std::strlen(m_digits);
  // The three arrays shift together so that each digit keeps its sender. With "123", n is 3: three
  // bytes move in the text ("23" and its terminator), but only two entries in the sender arrays,
  // which have no terminator.
  std::memmove(m_digits, m_digits + 1, n);
  std::memmove(m_digitTech, m_digitTech + 1, (n - 1) * sizeof m_digitTech[0]);
  std::memmove(m_digitIndex, m_digitIndex + 1, (n - 1) * sizeof m_digitIndex[0]);
  return true;
}

bool CR4DcbConf::WhoIsTalking(char* buffer, int size, int* needed) {
  MS_CDT talkers[kMaxTalkers] = {};
  int count = kMaxTalkers;
  if (dcb_gettalkers(GetBoardHandle(), GetConfId(), &count, talkers) != 0) return DCBGSERR(), ApiErr(11);
  // The library writes the count back; limiting it keeps the loop inside both the talker array and
  // the text.
  if (count > kMaxTalkers) count = kMaxTalkers;
  char text[kMaxTalkers * kTalkerField + 1] = {};
  for (int i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", talkers[i].chan_num);
    // Pads or cuts each number to exactly 4 characters, left-aligned: channels 3 and 12 give "3
    // 12  ". The terminator of one field is overwritten by the start of the next.
    std::snprintf(text + i * kTalkerField, kTalkerField + 1, "%-4.4s", number);
  }
  return OvCopyString(text, buffer, size, needed);
}

// Builds the party's descriptor from its stored parameters and replaces just the attribute bits.
// The cast relies on CONF_PARTY_DESC having the same layout as MS_CDT.
bool CR4DcbConf::SetPartyAttr(int party, int bits) {
  CONFPARTYPARAMS params{};
  CONF_PARTY_DESC desc{};
  if (!GetPartyParams(party, &params) || !MakePartyDescriptor(params, &desc)) return false;
  desc.chan_attr = bits;
  if (dcb_setcde(GetBoardHandle(), GetConfId(), reinterpret_cast<MS_CDT*>(&desc)) != 0)
    return DCBGSERR(), ApiErr(2);
  return true;
}

// Addresses the party by its time slot (MSPN_TS), so no party lookup is needed.
bool CR4DcbConf::SetSlotAttr(int slot, int bits) {
  MS_CDT desc{slot, MSPN_TS, bits};
  if (dcb_setcde(GetBoardHandle(), GetConfId(), &desc) != 0) return DCBGSERR(), ApiErr(16);
  return true;
}

bool CR4DcbConf::EnableDigitDetection(int mask) {
  int count = 0, p1 = 0, p2 = 0;
  if (!GetPartyCount(&count, &p1, &p2)) return false;
  // An empty conference is refused with error 7 before the board is asked.
  if (count == 0) return DCBGSERR(), Err(7, "No parties in conference");
  if (dcb_setdigitmsk(GetBoardHandle(), GetConfId(), static_cast<unsigned short>(mask), CBA_SETMSK) != 0)
    return DCBGSERR(), ApiErr(8);
  return true;
}

// One access to a board parameter through the board-level device, opened
// for it alone.
bool CR4DcbConf::BoardParam(int param, void* value, bool set, int code) {
  // 'value' is untyped, so the caller must pass what the parameter expects: a 32-bit integer for
  // the flags, four bytes for the volume digits. 'code' is the caller's own error number, which
  // tells the failing parameters apart.
  int board = 0;
  if (!GetDevInt(REGID_BoardIndex, &board)) return false;
  char name[kDcbBoardNameSize];
  std::snprintf(name, sizeof name, "dcbB%d", board);
  const int handle = dcb_open(name, 0);
  if (handle < 0) return DCBGSERR(), ApiErr(3), OperationComplete(false), false;
  const int result = set ? dcb_setbrdparm(handle, param, value) : dcb_getbrdparm(handle, param, value);
  // Closed before the result is looked at, so the handle is released on failure too.
  dcb_close(handle);
  if (result != 0) return DCBGSERR(), ApiErr(code);
  return true;
}
