// CR4SiTrunk: parameters by REGID kept in the device, the station's
// capabilities and the key-event wait; the asynchronous station operations
// are in r4sitrunk_ops.cpp.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "r4sitrunk.h"
#include "siinternal.h"
#include "sioperations.h"
#include "velim/enum_names.h"
#include "vendor/srl.h"
#include "velim/ovglobal.h"

// Answers reads and writes of station parameters by REGID, largely from values held in the device.
// The integer and string methods look for an asynchronous operation through FindAsyncOp and
// otherwise handle the REGID in place, completing it at once; DoGetInt searches the capability
// tables before either. What the setters store in m_display and m_callerId waits there until the
// asynchronous set operations send it. WaitForKeyEvent claims the same sub-state as those
// operations, so the two exclude each other.
#define DISPATCHERR() ErrStore("RegIdDispatch", __LINE__)

namespace {

// Dispatch codes of one operation kind: bad index count, unknown REGID.
struct DispatchCodes {
  int badCount, unknown;
};
// Each set serves one Do method: DoSetInt reports 242 for a wrong index count and 243 for a REGID
// it does not know.
constexpr DispatchCodes kGetInt{244, 245}, kGetStr{239, 249}, kSetInt{242, 243}, kSetBool{240, 250}, kSetStr{238, 248};

// A main-capability word by REGID; 'shown' words give -1 for "not given".
struct MainWord {
  REGID id;
  int32_t TSSiCapabilitiesMain::*field;
  bool shown;
};
constexpr MainWord kMainWords[] = {
    {REGID_R4SiCapMainStationStates, &TSSiCapabilitiesMain::eStationStates, true},
    {REGID_R4SiCapMainFunctions1, &TSSiCapabilitiesMain::eFunctions1, true},
    {REGID_R4SiCapMainFunctions2, &TSSiCapabilitiesMain::eFunctions2, true},
    {REGID_R4SiCapMainAlerts, &TSSiCapabilitiesMain::eAlerts, true},
    {REGID_R4SiCapMainParameters, &TSSiCapabilitiesMain::eParameters, true},
    {REGID_R4SiCapMainDisplayCapabilitiesAttributes, &TSSiCapabilitiesMain::eDisplayAttributes, true},
    {REGID_R4SiCapMainDisplayCapabilitiesCallTimerActions, &TSSiCapabilitiesMain::eCallTimerActions, true},
    {REGID_R4SiCapMainDisplayCapabilitiesCallTimerFormats, &TSSiCapabilitiesMain::eCallTimerFormats, true},
    {REGID_R4SiCapMainDisplayCapabilitiesCallTimerLocations, &TSSiCapabilitiesMain::eCallTimerLocations, true},
    {REGID_R4SiCapMainRingerCapabilitiesNumCadences, &TSSiCapabilitiesMain::iRingerNumCadences, false},
    {REGID_R4SiCapMainRingerCapabilitiesNumTones, &TSSiCapabilitiesMain::iRingerNumTones, false},
    {REGID_R4SiCapMainNumKeys, &TSSiCapabilitiesMain::iNumKeys, false},
    {REGID_R4SiCapMainNumIndicators, &TSSiCapabilitiesMain::iNumIndicators, false},
    {REGID_R4SiCapMainNumVolumeDevices, &TSSiCapabilitiesMain::iNumVolumeDevices, false},
    {REGID_R4SiCapMainNumSensitivityDevices, &TSSiCapabilitiesMain::iNumSensitivityDevices, false},
    {REGID_R4SiCapMainNumAudioDevices, &TSSiCapabilitiesMain::iNumAudioDevices, false},
    {REGID_R4SiCapMainNumSoftKeys, &TSSiCapabilitiesMain::iNumSoftKeys, false},
    {REGID_R4SiCapMainDisplayCapabilitiesNumPages, &TSSiCapabilitiesMain::iDisplayNumPages, false},
    {REGID_R4SiCapMainDisplayCapabilitiesNumRows, &TSSiCapabilitiesMain::iDisplayNumRows, false},
    {REGID_R4SiCapMainDisplayCapabilitiesNumCols, &TSSiCapabilitiesMain::iDisplayNumCols, false},
};

// A field of a capability table: the table, the word's offset in its
// record (of the subindicator record for subindicator fields) and the
// warning codes (none, index out of bounds, no subindicators, subindicator
// out of bounds).
enum class Table { Keys, Indicators, SubIndicators, Volume, Sensitivity, Audio, SoftKeys };
struct TableField {
  REGID id;
  Table table;
  // WordAt copies four bytes from here, so the offset must name a 32-bit field. For SubIndicators
  // it counts from the subindicator record, which GetTableValue steps to first.
  size_t offset;
  bool shown;
  int none, outOfBounds, noSub, subOutOfBounds;
};
using Ind = TSSiCapabilitiesIndicator;
using Sub = TSSiCapabilitiesSubIndicator;
// As an example, REGID_R4SiCapKeysStates with index 2 reads eStates of m_keys[2]; it warns with 91
// if the station has no keys and with 107 if it has only two.
const TableField kTableFields[] = {
    {REGID_R4SiCapKeysKeyId, Table::Keys, offsetof(TSSiCapabilitiesKey, ulKeyId), true, 90, 106, 0, 0},
    {REGID_R4SiCapKeysStates, Table::Keys, offsetof(TSSiCapabilitiesKey, eStates), true, 91, 107, 0, 0},
    {REGID_R4SiCapIndicatorsIndicatorId, Table::Indicators, offsetof(Ind, ulIndicatorId), true, 92, 108, 0, 0},
    {REGID_R4SiCapIndicatorsNumSubIndicators, Table::Indicators, offsetof(Ind, iNumSubIndicators), false, 93, 109, 0,
     0},
    {REGID_R4SiCapIndicatorsSubIndicator, Table::SubIndicators, offsetof(Sub, eSubIndicator), false, 94, 111, 110, 112},
    {REGID_R4SiCapIndicatorsSubIndicatorStates, Table::SubIndicators, offsetof(Sub, eStates), true, 95, 114, 113, 115},
    {REGID_R4SiCapIndicatorsSubIndicatorColors, Table::SubIndicators, offsetof(Sub, eColors), true, 96, 117, 116, 118},
    {REGID_R4SiCapVolumeDevicesDevice, Table::Volume, offsetof(TSSiCapabilitiesVolumeDevice, eDevice), false, 97, 119,
     0, 0},
    {REGID_R4SiCapVolumeDevicesMinVolume, Table::Volume, offsetof(TSSiCapabilitiesVolumeDevice, iMinVolume), false, 98,
     120, 0, 0},
    {REGID_R4SiCapVolumeDevicesMaxVolume, Table::Volume, offsetof(TSSiCapabilitiesVolumeDevice, iMaxVolume), false, 99,
     121, 0, 0},
    {REGID_R4SiCapSensitivityDevicesDevice, Table::Sensitivity, offsetof(TSSiCapabilitiesSensitivityDevice, eDevice),
     false, 100, 122, 0, 0},
    {REGID_R4SiCapSensitivityDevicesMinSensitivity, Table::Sensitivity,
     offsetof(TSSiCapabilitiesSensitivityDevice, iMinSensitivity), false, 101, 123, 0, 0},
    {REGID_R4SiCapSensitivityDevicesMaxSensitivity, Table::Sensitivity,
     offsetof(TSSiCapabilitiesSensitivityDevice, iMaxSensitivity), false, 102, 124, 0, 0},
    {REGID_R4SiCapAudioDevicesDevice, Table::Audio, offsetof(TSSiCapabilitiesAudioDevice, eDevice), false, 103, 125, 0,
     0},
    {REGID_R4SiCapAudioDevicesModes, Table::Audio, offsetof(TSSiCapabilitiesAudioDevice, eModes), true, 104, 126, 0, 0},
    {REGID_R4SiCapSoftKeysMaxTextLen, Table::SoftKeys, offsetof(TSSiCapabilitiesSoftKey, iMaxTextLen), true, 105, 127,
     0, 0},
};

const char* NoneText(Table t) {
  switch (t) {
    case Table::Keys: return "This station does not have keys.";
    case Table::Indicators:
    case Table::SubIndicators: return "This station does not have indicators.";
    case Table::Volume: return "This station does not have volume devices.";
    case Table::Sensitivity: return "This station does not have sensitivity devices.";
    case Table::Audio: return "This station does not have audio devices.";
    default: return "This station does not have soft keys.";
  }
}

int32_t WordAt(const void* record, size_t offset) {
  int32_t word = 0;
  std::memcpy(&word, static_cast<const char*>(record) + offset, sizeof word);
  return word;
}

// A record of one of the tables by index: its address and the table's size.
template <class T>
const void* Record(const std::vector<T>& table, int index, int* size) {
  *size = static_cast<int>(table.size());
  // The size is set even when nullptr is returned, so GetTableValue can tell an empty table from
  // an index out of bounds. A table of 3 accepts 0 to 2. The address holds only while the vector
  // is not resized.
  return index >= 0 && index < *size ? &table[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

bool CR4SiTrunk::CheckCount(int count, int expected, int badCountCode) {
  if (count == expected) return true;
  // The comma runs DISPATCHERR() first and makes Err's result the return value. The line stored is
  // this one whoever calls, so it is badCountCode that tells the kinds of call apart.
  return DISPATCHERR(), Err(badCountCode, "'Device RegId not supported' Bad nr. input params (%d)", count);
}

bool CR4SiTrunk::Refuse(REGID id, int unknownCode) {
  return DISPATCHERR(), Err(unknownCode, "'Device RegId not supported' %s", RegIdToStr(id));
}

// The caller must have checked the index count: indexes[0] is read for each table and indexes[1]
// for subindicators. On a failed lookup *value still gets an answer: -1 for an empty table, -2 for
// an index out of bounds, -3 for a subindicator index out of bounds, -4 for an indicator without
// subindicators.
bool CR4SiTrunk::GetTableValue(REGID id, const int* indexes, int* value, bool* handled) {
  const TableField* f = nullptr;
  for (const TableField& row : kTableFields)
    if (row.id == id) f = &row;
  *handled = f != nullptr;
  if (!f) return false;
  int size = 0;
  const void* record = nullptr;
  const Table table = f->table == Table::SubIndicators ? Table::Indicators : f->table;
  switch (table) {
    case Table::Keys: record = Record(m_keys, indexes[0], &size); break;
    case Table::Indicators: record = Record(m_indicators, indexes[0], &size); break;
    case Table::Volume: record = Record(m_volumeDevices, indexes[0], &size); break;
    case Table::Sensitivity: record = Record(m_sensitivityDevices, indexes[0], &size); break;
    case Table::Audio: record = Record(m_audioDevices, indexes[0], &size); break;
    default: record = Record(m_softKeys, indexes[0], &size); break;
  }
  auto fail = [&](int answer, int code, const char* text) {
    *value = answer;
    SIGSERR(), Warn(code, "%s", text);
    return false;
  };
  // Tested before the record, because an empty table gives a null record as well and would be
  // reported as an index out of bounds.
  if (size == 0) return fail(-1, f->none, NoneText(f->table));
  if (!record)
    return fail(-2, f->outOfBounds, table == Table::Indicators ? "Indicator index out of bounds." : "Index out of bounds.");
  if (f->table == Table::SubIndicators) {
    const auto* ind = static_cast<const TSSiCapabilitiesIndicator*>(record);
    // The stored count is limited to the array's real length, so a larger count cannot lead past
    // its end. Were the array 8 long, a count of 12 would give 8, and subindicator index 8 would
    // be refused.
    const int subs = std::min<int>(ind->iNumSubIndicators, static_cast<int>(std::size(ind->subIndicators)));
    if (subs <= 0) return fail(-4, f->noSub, "This indicator does not have subindicators.");
    if (indexes[1] < 0 || indexes[1] >= subs) return fail(-3, f->subOutOfBounds, "SubIndicator index out of bounds.");
    record = &ind->subIndicators[indexes[1]];
  }
  const int32_t word = WordAt(record, f->offset);
  *value = f->shown ? SiShown(word) : word;
  return OperationComplete(true);
}

// *handled says whether the REGID is a capability at all; once it is true the return value is
// final, also when false, and DoGetInt looks no further.
bool CR4SiTrunk::GetCapability(REGID id, const int* indexes, int count, int* value, bool* handled) {
  for (const MainWord& w : kMainWords) {
    if (w.id != id) continue;
    *handled = true;
    if (!CheckCount(count, 0, kGetInt.badCount)) return false;
    const int32_t word = m_main.*w.field;
    *value = w.shown ? SiShown(word) : word;
    return OperationComplete(true);
  }
  for (const TableField& f : kTableFields) {
    if (f.id != id) continue;
    *handled = true;
    // Subindicator fields need two indexes, the indicator and the subindicator in it; the others
    // need one. GetTableValue relies on this check.
    if (!CheckCount(count, f.table == Table::SubIndicators ? 2 : 1, kGetInt.badCount)) return false;
    return GetTableValue(id, indexes, value, handled);
  }
  *handled = false;
  return false;
}

bool CR4SiTrunk::DoGetInt(REGID id, const int* indexes, int count, int* value) {
  bool handled = false;
  // Capabilities come from memory and no sub-state is checked, so they are answered even while an
  // asynchronous operation runs.
  const bool ok = GetCapability(id, indexes, count, value, &handled);
  if (handled) return ok;
  if (const AsyncOp* op = FindAsyncOp(id, AsyncKind::GetInt)) {
    if (!CheckCount(count, op->indexes, kGetInt.badCount)) return false;
    return StartAsync(*op, indexes, 0, nullptr, value, nullptr, 0, nullptr);
  }
  int answer = 0;
  switch (id) {
    // Left by OnCompletion when a key state read last succeeded.
    case REGID_R4SiGetKeyStateMsDuration: answer = m_lastKeyStateDuration; break;
    case REGID_R4SiGetKeyEventKeyId: answer = m_lastKeyId; break;
    case REGID_R4SiGetKeyEventState: answer = m_lastKeyState; break;
    case REGID_R4SiGetKeyEventMsDuration: answer = m_lastKeyDuration; break;
    case REGID_R4ATDV_LASTERR: answer = static_cast<int>(ATDV_LASTERR(m_handle)); break;
    case REGID_ScBusTransmitSlot:
      if (!GetDevInt(id, &answer)) return false;
      break;
    default:
      return Refuse(id, kGetInt.unknown);
  }
  // The count is checked after the switch, so an unknown REGID is reported as 245 whatever its
  // count, and *value is written only once both have passed.
  if (!CheckCount(count, 0, kGetInt.badCount)) return false;
  *value = answer;
  return OperationComplete(true);
}

bool CR4SiTrunk::DoGetStr(REGID id, const int* indexes, int count, char* buffer, int size, int* needed) {
  if (const AsyncOp* op = FindAsyncOp(id, AsyncKind::GetStr)) {
    if (!CheckCount(count, op->indexes, kGetStr.badCount)) return false;
    return StartAsync(*op, indexes, 0, nullptr, nullptr, buffer, size, needed);
  }
  if (id != REGID_R4SiCapMainType && id != REGID_R4SiCapMainModel) return Refuse(id, kGetStr.unknown);
  if (!CheckCount(count, 0, kGetStr.badCount)) return false;
  // One byte longer than the field and zeroed, so the text ends in a zero even if the field is
  // filled to its last byte. Both fields are copied with szType's size, so szModel must be at
  // least as long.
  char text[sizeof m_main.szType + 1] = {};
  std::memcpy(text, id == REGID_R4SiCapMainType ? m_main.szType : m_main.szModel, sizeof m_main.szType);
  return OvCopyString(text, buffer, size, needed) && OperationComplete(true);
}

bool CR4SiTrunk::DoSetBool(REGID id, const int*, int count, bool value) {
  if (id != REGID_R4SiAcceptByDialTone && id != REGID_R4SiOutboundByRing) return Refuse(id, kSetBool.unknown);
  if (!CheckCount(count, 0, kSetBool.badCount)) return false;
  (id == REGID_R4SiAcceptByDialTone ? m_acceptByDialTone : m_outboundByRing) = value;
  return OperationComplete(true);
}

bool CR4SiTrunk::DoSetInt(REGID id, const int* indexes, int count, int value) {
  // These two counts are checked ahead of the table so that they give their own codes, 32 and 62,
  // and a text with the expected number; CheckCount would answer 242.
  if (id == REGID_R4SiSetIndicator && count != 3)
    return SIGSERR(), Err(32, "This function takes REGID, 3 arguments and a value, but %d arguments specified.", count);
  if (id == REGID_R4SiSetCallTimer && count != 3)
    return SIGSERR(), Err(62, "This function takes REGID, 3 arguments and a value, but %d arguments specified.", count);
  if (const AsyncOp* op = FindAsyncOp(id, AsyncKind::SetInt)) {
    if (!CheckCount(count, op->indexes, kSetInt.badCount)) return false;
    return StartAsync(*op, indexes, value, nullptr, nullptr, nullptr, 0, nullptr);
  }
  // Apart from the key wait, the settings below are only stored and complete at once, without a
  // vendor call or a sub-state check.
  switch (id) {
    case REGID_R4SiWaitForKeyEvent:
      return CheckCount(count, 1, kSetInt.badCount) && WaitForKeyEvent(indexes[0], value);
    case REGID_R4SiSetDisplayTextPageRowCol:
      if (count != 2)
        return SIGSERR(),
               Err(55, "This function takes REGID, 2 arguments and a value, but %d arguments specified.", count);
      // Two indexes and the value make three coordinates: indexes {0, 3} with value 10 set page 0,
      // row 3 and column 10 for the display operations that follow.
      m_display.iPage = indexes[0];
      m_display.iRow = indexes[1];
      m_display.iCol = value;
      return OperationComplete(true);
    case REGID_R4SiSetRinger:
      if (!CheckCount(count, 1, kSetInt.badCount)) return false;
      m_ringer = SI_RINGER{indexes[0], value};
      return OperationComplete(true);
    case REGID_R4SiSetCallTimeout:
    case REGID_R4SiSetDisplayTextAttribute:
      if (!CheckCount(count, 0, kSetInt.badCount)) return false;
      // The timeout is stored as given, but an attribute of -1 becomes SiNotGiven.
      if (id == REGID_R4SiSetCallTimeout)
        m_callTimeout = value;
      else
        m_display.ulAttribute = static_cast<uint32_t>(SiValue(value));
      return OperationComplete(true);
    default:
      return Refuse(id, kSetInt.unknown);
  }
}

bool CR4SiTrunk::DoSetStr(REGID id, const int* indexes, int count, const char* value) {
  if (const AsyncOp* op = FindAsyncOp(id, AsyncKind::SetStr)) {
    if (!CheckCount(count, op->indexes, kSetStr.badCount)) return false;
    return StartAsync(*op, indexes, 0, value, nullptr, nullptr, 0, nullptr);
  }
  // Field and size are picked together so that one Ovstrcpy serves all five fields, each with its
  // own limit. The parts wait in m_callerId until REGID_R4SiSetCallerId sends them with the
  // number.
  char* field = nullptr;
  int size = 0;
  switch (id) {
    case REGID_R4SiSetCallerIdMonth: field = m_callerId.month, size = sizeof m_callerId.month; break;
    case REGID_R4SiSetCallerIdDay: field = m_callerId.day, size = sizeof m_callerId.day; break;
    case REGID_R4SiSetCallerIdHour: field = m_callerId.hour, size = sizeof m_callerId.hour; break;
    case REGID_R4SiSetCallerIdMinute: field = m_callerId.minute, size = sizeof m_callerId.minute; break;
    case REGID_R4SiSetCallerIdName: field = m_callerId.name, size = sizeof m_callerId.name; break;
    default: return Refuse(id, kSetStr.unknown);
  }
  // The order matters: a wrong index count leaves the field as it was, and a copy that fails is
  // not reported as complete.
  return CheckCount(count, 0, kSetStr.badCount) && Ovstrcpy(field, value, size) && OperationComplete(true);
}

bool CR4SiTrunk::WaitForKeyEvent(int key, int timeout) {
  if (timeout < 0) return SIGSERR(), Err(42, "The Timeout parameter must be non negative.");
  // The key is kept in the library's form, with -1 as SiNotGiven. State and duration are cleared
  // so that DoGetInt does not give out the previous event's values as this wait's; m_lastKeyId is
  // left alone.
  m_awaitedKey = SiValue(key);
  m_lastKeyState = 0;
  m_lastKeyDuration = 0;
  // One wait or operation runs at a time: while the key wait holds its sub-state, StartAsync
  // refuses too.
  if (GetSubState() != DEVSUBSTATE_None)
    return SIGSERR(), Err(43, "SubState is %s, should be DEVSUBSTATE_None", DevSubStateToStr(GetSubState()));
  if (!SetSubState(DEVSUBSTATE_R4SiGetKeyEvent))
    return SIGSERR(), Err(44, "Cannot set DEVSUBSTATE_R4SiGetKeyEvent");
  // The timeout is scaled by 100, so 50 arms the timer with 5000; 0 arms none, and the wait then
  // gets no limit here. The cast comes before the multiplication, so the product is computed
  // unsigned.
  if (timeout > 0 && !SetTechTimer(kSiKeyTimer, static_cast<UINT>(timeout) * 100)) {
    // Without its timer the wait is called off, and the sub-state must be freed or later starts
    // would be refused as busy.
    SetSubState(DEVSUBSTATE_None);
    return SIGSERR(), Err(45, "Cannot set SetTechTimer with KEY_EVENT_TIMER_INDEX");
  }
  // kOps has no row for this sub-state, so OnCompletion does not finish the wait.
  return SetAsyncCompletion();
}
