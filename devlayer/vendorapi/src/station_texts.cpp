// Names and record texts of the station-interface arguments.
#include <cstdio>
#include <cstring>
#include <string>

#include "vendor/station.h"
#include "vendorapi/station_texts.h"
#include "vendorapi/texts.h"

namespace {

// Turns station-interface codes and records into text for trace lines. Codes are looked up in
// tables of these pairs, which a null name closes; values are matched whole, and unknown ones give
// a fixed text. Records go through the Text template: RecordText checks that the memory can be
// read, the record is copied, and a small function per record type adds its fields as "name=value"
// in order. The finished text is cut to a fixed room. A null or unreadable record yields a short
// marker instead of fields.
struct SiName {
  uint32_t value;
  const char* name;
};
// The closing row has the value 0 as well, like the first one; the search stops at the null name,
// so 0 still finds its own row.
const SiName kMode[] = {
    {0, "Enum_SyncMode"},
    {1, "Enum_AsyncMode"},
    {0, nullptr}};
// Holds the values 0 to 28 without a gap, though the search goes by the value in the row and not
// by its position.
const SiName kError[] = {
    {0, "Enum_SiErrorInvalid"},
    {1, "Enum_SiErrorInvLen"},
    {2, "Enum_SiErrorBadBrd"},
    {3, "Enum_SiErrorBadExtTs"},
    {4, "Enum_SiErrorBadLclTs"},
    {5, "Enum_SiErrorBadType"},
    {6, "Enum_SiErrorBadVal"},
    {7, "Enum_SiErrorFieldOutOfRange"},
    {8, "Enum_SiErrorFwErr"},
    {9, "Enum_SiErrorInvBd"},
    {10, "Enum_SiErrorInvColor"},
    {11, "Enum_SiErrorInvKeyId"},
    {12, "Enum_SiErrorInvIndicatorId"},
    {13, "Enum_SiErrorInvSubIndicator"},
    {14, "Enum_SiErrorInvIndicatorState"},
    {15, "Enum_SiErrorInvParm"},
    {16, "Enum_SiErrorInvName"},
    {17, "Enum_SiErrorInvState"},
    {18, "Enum_SiErrorInvTs"},
    {19, "Enum_SiErrorNoCT"},
    {20, "Enum_SiErrorNoEvents"},
    {21, "Enum_SiErrorNoMem"},
    {22, "Enum_SiErrorNotSupported"},
    {23, "Enum_SiErrorSystem"},
    {24, "Enum_SiErrorTmoErr"},
    {25, "Enum_SiErrorCallTimerEnabled"},
    {26, "Enum_SiErrorSysNotStarted"},
    {27, "Enum_SiErrorInvEventState"},
    {28, "Enum_SiErrorInvEventId"},
    {0, nullptr}};
const SiName kCapability[] = {
    {0u, "Enum_SiCapabilitiesInvalid"},
    {1u, "Enum_SiCapabilitiesMain"},
    {2u, "Enum_SiCapabilitiesKeys"},
    {3u, "Enum_SiCapabilitiesIndicators"},
    {4u, "Enum_SiCapabilitiesVolumeDevices"},
    {5u, "Enum_SiCapabilitiesSensitivityDevices"},
    {6u, "Enum_SiCapabilitiesAudioDevices"},
    {7u, "Enum_SiCapabilitiesSoftKeys"},
    {0, nullptr}};
// Successes take 1 to 30 and failures 31 to 60 in the same order, so a failure is its success plus
// 30: open is 2 and 32, end is 30 and 60. Keep the two runs in step. Events 61 to 65 have no such
// partner.
const SiName kEvent[] = {
    {0, "Enum_SiEvInvalid"},
    {1, "Enum_SiEvStartSuccess"},
    {2, "Enum_SiEvOpenSuccess"},
    {3, "Enum_SiEvSetRingerSuccess"},
    {4, "Enum_SiEvGetRingerSuccess"},
    {5, "Enum_SiEvSendAlertSuccess"},
    {6, "Enum_SiEvSetVolumeSuccess"},
    {7, "Enum_SiEvGetVolumeSuccess"},
    {8, "Enum_SiEvSetSensitivitySuccess"},
    {9, "Enum_SiEvGetSensitivitySuccess"},
    {10, "Enum_SiEvSetIndicatorSuccess"},
    {11, "Enum_SiEvGetKeyStateSuccess"},
    {12, "Enum_SiEvGetSoftKeyTextSuccess"},
    {13, "Enum_SiEvSetSoftKeyTextSuccess"},
    {14, "Enum_SiEvSetLocalAudioRouteSuccess"},
    {15, "Enum_SiEvGetLocalAudioRouteSuccess"},
    {16, "Enum_SiEvDisplayClearSuccess"},
    {17, "Enum_SiEvSetDisplayActivePageSuccess"},
    {18, "Enum_SiEvSetDisplayTextSuccess"},
    {19, "Enum_SiEvGetDisplayTextSuccess"},
    {20, "Enum_SiEvGetDisplayCursorPosSuccess"},
    {21, "Enum_SiEvSetCallerIdSuccess"},
    {22, "Enum_SiEvSetParmSuccess"},
    {23, "Enum_SiEvGetParmSuccess"},
    {24, "Enum_SiEvSetStationStateSuccess"},
    {25, "Enum_SiEvGetStationStateSuccess"},
    {26, "Enum_SiEvListenSuccess"},
    {27, "Enum_SiEvUnlistenSuccess"},
    {28, "Enum_SiEvSetCallTimerSuccess"},
    {29, "Enum_SiEvGetIndicatorSuccess"},
    {30, "Enum_SiEvEndSuccess"},
    {31, "Enum_SiEvStartFail"},
    {32, "Enum_SiEvOpenFail"},
    {33, "Enum_SiEvSetRingerFail"},
    {34, "Enum_SiEvGetRingerFail"},
    {35, "Enum_SiEvSendAlertFail"},
    {36, "Enum_SiEvSetVolumeFail"},
    {37, "Enum_SiEvGetVolumeFail"},
    {38, "Enum_SiEvSetSensitivityFail"},
    {39, "Enum_SiEvGetSensitivityFail"},
    {40, "Enum_SiEvSetIndicatorFail"},
    {41, "Enum_SiEvGetKeyStateFail"},
    {42, "Enum_SiEvGetSoftKeyTextFail"},
    {43, "Enum_SiEvSetSoftKeyTextFail"},
    {44, "Enum_SiEvSetLocalAudioRouteFail"},
    {45, "Enum_SiEvGetLocalAudioRouteFail"},
    {46, "Enum_SiEvDisplayClearFail"},
    {47, "Enum_SiEvSetDisplayActivePageFail"},
    {48, "Enum_SiEvSetDisplayTextFail"},
    {49, "Enum_SiEvGetDisplayTextFail"},
    {50, "Enum_SiEvGetDisplayCursorPosFail"},
    {51, "Enum_SiEvSetCallerIdFail"},
    {52, "Enum_SiEvSetParmFail"},
    {53, "Enum_SiEvGetParmFail"},
    {54, "Enum_SiEvSetStationStateFail"},
    {55, "Enum_SiEvGetStationStateFail"},
    {56, "Enum_SiEvListenFail"},
    {57, "Enum_SiEvUnlistenFail"},
    {58, "Enum_SiEvSetCallTimerFail"},
    {59, "Enum_SiEvGetIndicatorFail"},
    {60, "Enum_SiEvEndFail"},
    {61, "Enum_SiEvStartUnsolicited"},
    {62, "Enum_SiEvKeyState"},
    {63, "Enum_SiEvDeviceServiceIn"},
    {64, "Enum_SiEvDeviceServiceOut"},
    {65, "Enum_SiEvEndUnsolicited"},
    {1000, "Enum_SiEvUser"},
    {0, nullptr}};
const SiName kEventState[] = {
    {0u, "Enum_SiEventStateDisable"},
    {1u, "Enum_SiEventStateEnable"},
    {0, nullptr}};
// The last value has the top bit set. It reaches the lookup as a negative int, -2147483648, and
// matches because NameIn compares as unsigned.
const SiName kAlertType[] = {
    {0u, "Enum_SiAlertTypeInvalid"},
    {1u, "Enum_SiAlertTypeBeep"},
    {2u, "Enum_SiAlertTypeCallWaiting"},
    {0x100000u, "Enum_SiAlertTypeOther1"},
    {0x200000u, "Enum_SiAlertTypeOther2"},
    {0x400000u, "Enum_SiAlertTypeOther3"},
    {0x80000000u, "Enum_SiAlertTypeNone"},
    {0, nullptr}};
// The devices are single bits, but a value is matched as a whole: 2 is the handset speaker, while
// 3, which is 1 and 2 together, has no row and is unrecognized.
const SiName kVolumeDevice[] = {
    {0u, "Enum_SiVolumeDeviceInvalid"},
    {1u, "Enum_SiVolumeDeviceRinger"},
    {2u, "Enum_SiVolumeDeviceHandsetSpeaker"},
    {4u, "Enum_SiVolumeDeviceIntercomSpeaker"},
    {8u, "Enum_SiVolumeDeviceSpeakerphoneSpeaker"},
    {0x10u, "Enum_SiVolumeDeviceHeadsetSpeaker"},
    {0x80000000u, "Enum_SiVolumeDeviceNone"},
    {0, nullptr}};
// Numbers differ in meaning from the volume table: 4 is the headset microphone here and the
// intercom speaker there, so each record must use its own table.
const SiName kSensitivityDevice[] = {
    {0u, "Enum_SiSensitivityDeviceInvalid"},
    {1u, "Enum_SiSensitivityDeviceHandsetMic"},
    {2u, "Enum_SiSensitivityDeviceSpeakerphoneMic"},
    {4u, "Enum_SiSensitivityDeviceHeadsetMic"},
    {0x80000000u, "Enum_SiSensitivityDeviceNone"},
    {0, nullptr}};
const SiName kSubIndicator[] = {
    {0u, "Enum_SiSubIndicatorInvalid"},
    {1u, "Enum_SiSubIndicatorIndicator"},
    {2u, "Enum_SiSubIndicatorSelector"},
    {0x80000000u, "Enum_SiSubIndicatorNone"},
    {0, nullptr}};
// States are separate bits with a gap between 0x10 and 0x100000; a value in the gap is
// unrecognized.
const SiName kIndicatorState[] = {
    {0u, "Enum_SiIndicatorStateInvalid"},
    {1u, "Enum_SiIndicatorStateOff"},
    {2u, "Enum_SiIndicatorStateSteady"},
    {4u, "Enum_SiIndicatorStateBlink"},
    {8u, "Enum_SiIndicatorStateFastBlink"},
    {0x10u, "Enum_SiIndicatorStateSlowBlink"},
    {0x100000u, "Enum_SiIndicatorStateOther1"},
    {0x200000u, "Enum_SiIndicatorStateOther2"},
    {0x400000u, "Enum_SiIndicatorStateOther3"},
    {0x80000000u, "Enum_SiIndicatorStateNone"},
    {0, nullptr}};
const SiName kIndicatorColor[] = {
    {0u, "Enum_SiIndicatorColorInvalid"},
    {1u, "Enum_SiIndicatorColorRed"},
    {2u, "Enum_SiIndicatorColorGreen"},
    {4u, "Enum_SiIndicatorColorYellow"},
    {8u, "Enum_SiIndicatorColorOrange"},
    {0x10u, "Enum_SiIndicatorColorBlue"},
    {0x20u, "Enum_SiIndicatorColorBlack"},
    {0x100000u, "Enum_SiIndicatorColorOther1"},
    {0x200000u, "Enum_SiIndicatorColorOther2"},
    {0x400000u, "Enum_SiIndicatorColorOther3"},
    {0x80000000u, "Enum_SiIndicatorColorNone"},
    {0, nullptr}};
const SiName kKeyState[] = {
    {0u, "Enum_SiKeyStateInvalid"},
    {1u, "Enum_SiKeyStateUp"},
    {2u, "Enum_SiKeyStateDown"},
    {0x80000000u, "Enum_SiKeyStateNone"},
    {0, nullptr}};
// Here 4 is the headset, unlike in the volume table, so the device tables cannot stand in for one
// another.
const SiName kAudioDevice[] = {
    {0u, "Enum_SiAudioDeviceInvalid"},
    {1u, "Enum_SiAudioDeviceHandset"},
    {2u, "Enum_SiAudioDeviceSpeakerphone"},
    {4u, "Enum_SiAudioDeviceHeadset"},
    {0x80000000u, "Enum_SiAudioDeviceNone"},
    {0, nullptr}};
const SiName kAudioMode[] = {
    {0u, "Enum_SiAudioModeInvalid"},
    {1u, "Enum_SiAudioModeBidirection"},
    {2u, "Enum_SiAudioModeMuteFromStation"},
    {0x80000000u, "Enum_SiAudioModeNone"},
    {0, nullptr}};
const SiName kTimerAction[] = {
    {0u, "Enum_SiCallTimerActionInvalid"},
    {1u, "Enum_SiCallTimerActionStart"},
    {2u, "Enum_SiCallTimerActionStop"},
    {4u, "Enum_SiCallTimerActionRestart"},
    {0x80000000u, "Enum_SiCallTimerActionNone"},
    {0, nullptr}};
const SiName kTimerFormat[] = {
    {0u, "Enum_SiCallTimerFormatInvalid"},
    {1u, "Enum_SiCallTimerFormatDefault"},
    {2u, "Enum_SiCallTimerFormatHHMMSS"},
    {4u, "Enum_SiCallTimerFormatMSS"},
    {0x80000000u, "Enum_SiCallTimerFormatNone"},
    {0, nullptr}};
// The corners are 1, 2, 4 and 8, not 1 to 4; a 3 finds no row.
const SiName kTimerLocation[] = {
    {0u, "Enum_SiCallTimerLocationInvalid"},
    {1u, "Enum_SiCallTimerLocationTopLeft"},
    {2u, "Enum_SiCallTimerLocationTopRight"},
    {4u, "Enum_SiCallTimerLocationBottomLeft"},
    {8u, "Enum_SiCallTimerLocationBottomRight"},
    {0x80000000u, "Enum_SiCallTimerLocationNone"},
    {0, nullptr}};
const SiName kParm[] = {
    {0u, "Enum_SiParmInvalid"},
    {1u, "Enum_SiParmDigitMode"},
    {2u, "Enum_SiParmUserContext"},
    {0x80000000u, "Enum_SiParmNone"},
    {0, nullptr}};
const SiName kStationState[] = {
    {0u, "Enum_SiStationStateInvalid"},
    {1u, "Enum_SiStationStateEnabled"},
    {2u, "Enum_SiStationStateDisabled"},
    {0x80000000u, "Enum_SiStationStateNone"},
    {0, nullptr}};
const SiName kServiceState[] = {
    {0u, "Enum_SiServiceStateInvalid"},
    {1u, "Enum_SiServiceStateIn"},
    {2u, "Enum_SiServiceStateOut"},
    {0x80000000u, "Enum_SiServiceStateNone"},
    {0, nullptr}};

const char* NameIn(const SiName* names, int32_t value) {
  // Ends on the null name, not on a value, as 0 is a valid code. If a value stood twice, the first
  // row would win.
  for (; names->name; ++names)
    if (names->value == static_cast<uint32_t>(value)) return names->name;
  // A constant is returned in every case, so callers may keep the pointer and need not free it.
  return "[Unrecognized]";
}

const char* NameAt(const SiName* names, const int* p) {
  // Null and unreadable pointers get different markers, so a trace shows which of the two the
  // caller passed.
  if (!p) return "NULL";
  if (!Readable(p, sizeof *p)) return "<BadPtr>";
  int value;
  // Copied by bytes, so p need not be aligned for an int.
  std::memcpy(&value, p, sizeof value);
  return NameIn(names, value);
}

// A record's fields as "name=value, ...", cut to the text's room.
class RecordText {
 public:
  RecordText(const void* record, std::size_t recordSize, std::size_t room)
      : m_room(room - 1), m_missing(record ? "<BadPtr>" : "NULL") {
    // Decides whether str gives the fields or the marker. The marker was chosen before this check
    // and goes unused when the record can be read.
    m_ok = Readable(record, recordSize);
  }
  bool ok() const { return m_ok; }
  // Unsigned fields arrive here cast to signed, so an id of 0xFFFFFFFF is written as -1.
  RecordText& Int(const char* name, int32_t value) { return Add(name, std::to_string(value)); }
  RecordText& Name(const char* name, const SiName* names, int32_t value) { return Add(name, NameIn(names, value)); }
  // SafeStr stands between the record's pointer and the text, as a readable record may still hold
  // a bad pointer.
  RecordText& Text(const char* name, const char* text) { return Add(name, SafeStr(text)); }
  RecordText& Chars(const char* name, const char* chars, std::size_t size) {
    // The array may be full and have no terminator; strnlen stops at its size, or earlier at the
    // first zero.
    return Add(name, std::string(chars, strnlen(chars, size)));
  }
  // Adds no name, equals sign or separator; the caller brings its own punctuation.
  RecordText& Raw(const char* text) {
    m_text += text;
    return *this;
  }
  // The room was lowered by one in the constructor, leaving a place for a terminator: 128 gives at
  // most 127 characters. The cut may fall in the middle of a field.
  std::string str() const { return m_ok ? m_text.substr(0, m_room) : m_missing; }

 private:
  RecordText& Add(const char* name, const std::string& value) {
    // The separator comes before every field but the first, which gives "iCadence=1, iTone=2" for
    // two fields.
    if (!m_text.empty()) m_text += ", ";
    m_text += name;
    m_text += '=';
    m_text += value;
    return *this;
  }
  std::string m_text;
  std::size_t m_room;
  const char* m_missing;
  bool m_ok;
};

// Rooms of the finished texts, counted with the terminator. They must be at least 1, since the
// constructor subtracts one from an unsigned value.
constexpr std::size_t kShort = 128;
constexpr std::size_t kLong = 256;

template <class Record, class Fill>
std::string Text(const Record* r, std::size_t room, Fill fill) {
  // sizeof does not read through r, so a null pointer is fine here.
  RecordText text(r, sizeof *r, room);
  if (text.ok()) {
    Record copy;
    // The fields are read from a local copy, so the caller's record need not be aligned. The copy
    // is shallow: pointers in it still lead to the caller's memory. Record must be a plain type
    // that can be copied by bytes.
    std::memcpy(&copy, r, sizeof copy);
    fill(text, copy);
  }
  return text.str();
}

}  // namespace

const char* SiModeToStr(int mode) { return NameIn(kMode, mode); }
const char* SiCapabilitiesToStr(int capability) { return NameIn(kCapability, capability); }
const char* SiEventStateToStr(int state) { return NameIn(kEventState, state); }
const char* SiAlertTypeToStr(int type) { return NameIn(kAlertType, type); }
// Takes the address of the code, not the code itself as the functions above do, and so can also
// answer "NULL" or "<BadPtr>".
const char* SiErrorToStr(const int* error) { return NameAt(kError, error); }
const char* SiEventToStr(const int* events) { return NameAt(kEvent, events); }

std::string SiRingerText(const SI_RINGER* r) {
  // The fill function runs only for a readable record and gets the copy, never r itself.
  return Text(r, kShort, [](RecordText& t, const SI_RINGER& v) { t.Int("iCadence", v.iCadence).Int("iTone", v.iTone); });
}

std::string SiVolumeText(const SI_VOLUME* r) {
  return Text(r, kShort, [](RecordText& t, const SI_VOLUME& v) {
    t.Name("eDevice", kVolumeDevice, v.eDevice).Int("iVolume", v.iVolume);
  });
}

std::string SiSensitivityText(const SI_SENSITIVITY* r) {
  return Text(r, kShort, [](RecordText& t, const SI_SENSITIVITY& v) {
    t.Name("eDevice", kSensitivityDevice, v.eDevice).Int("iSensitivity", v.iSensitivity);
  });
}

std::string SiIndicatorText(const SI_INDICATOR* r) {
  return Text(r, kLong, [](RecordText& t, const SI_INDICATOR& v) {
    // The identifier is printed as a signed decimal, so one above 2147483647 shows as negative.
    // The three codes after it each use their own table.
    t.Int("ulIndicatorId", static_cast<int32_t>(v.ulIndicatorId))
        .Name("eSubIndicator", kSubIndicator, v.eSubIndicator)
        .Name("eState", kIndicatorState, v.eState)
        .Name("eColor", kIndicatorColor, v.eColor);
  });
}

std::string SiKeyStateText(const SI_KEYSTATE* r) {
  return Text(r, kLong, [](RecordText& t, const SI_KEYSTATE& v) {
    t.Int("ulKeyId", static_cast<int32_t>(v.ulKeyId)).Name("eState", kKeyState, v.eState).Int("iMsDuration", v.iMsDuration);
  });
}

std::string SiSoftKeyText(const SI_SOFTKEYTEXT* r) {
  return Text(r, kLong, [](RecordText& t, const SI_SOFTKEYTEXT& v) {
    // iLen is printed as it stands and does not limit pszText, which is read as a terminated text.
    t.Int("ulKeyId", static_cast<int32_t>(v.ulKeyId)).Int("iLen", v.iLen).Text("pszText", v.pszText);
  });
}

std::string SiAudioRouteText(const SI_LOCALAUDIOROUTE* r) {
  return Text(r, kShort, [](RecordText& t, const SI_LOCALAUDIOROUTE& v) {
    t.Name("eDevice", kAudioDevice, v.eDevice).Name("eMode", kAudioMode, v.eMode);
  });
}

std::string SiDisplayText(const SI_DISPLAYTEXT* r) {
  return Text(r, kShort, [](RecordText& t, const SI_DISPLAYTEXT& v) {
    // The text comes last on purpose of order: with 127 characters in all, a long one loses its
    // own tail and leaves the numbers before it whole.
    t.Int("iPage", v.iPage)
        .Int("iRow", v.iRow)
        .Int("iCol", v.iCol)
        .Int("ulAttribute", static_cast<int32_t>(v.ulAttribute))
        .Int("iLen", v.iLen)
        .Text("pszText", v.pszText);
  });
}

std::string SiCursorPosText(const SI_CURSORPOS* r) {
  return Text(r, kShort, [](RecordText& t, const SI_CURSORPOS& v) {
    t.Int("iPage", v.iPage).Int("iCurrentRow", v.iCurrentRow).Int("iCurrentCol", v.iCurrentCol).Raw(", ");
  });
}

std::string SiCallTimerText(const SI_CALLTIMER* r) {
  return Text(r, kLong, [](RecordText& t, const SI_CALLTIMER& v) {
    // Action, format and location share the numbers 1, 2 and 4 with different meanings; a 2 is
    // stop, HHMMSS or top right, depending on the table.
    t.Name("eAction", kTimerAction, v.eAction)
        .Name("eFormat", kTimerFormat, v.eFormat)
        .Name("eLocation", kTimerLocation, v.eLocation)
        .Int("ulTimeSec", static_cast<int32_t>(v.ulTimeSec));
  });
}

std::string SiCallerIdText(const SI_CALLERID* r) {
  return Text(r, kLong, [](RecordText& t, const SI_CALLERID& v) {
    // These fields must be arrays inside the record, as sizeof gives their bound; for a pointer it
    // would give the pointer's size. Day and hour are written before month, whatever order a
    // reader expects of a date.
    t.Chars("day", v.day, sizeof v.day)
        .Chars("hour", v.hour, sizeof v.hour)
        .Chars("minute", v.minute, sizeof v.minute)
        .Chars("month", v.month, sizeof v.month)
        .Chars("name", v.name, sizeof v.name)
        .Chars("number", v.number, sizeof v.number);
  });
}

std::string SiParmText(const SI_PARM* r) {
  return Text(r, kLong, [](RecordText& t, const SI_PARM& v) {
    t.Name("eParameter", kParm, v.eParameter).Int("iLen", v.iLen).Raw(", pvData=");
  });
}

std::string SiStationStateText(const SI_STATIONSTATE* r) {
  return Text(r, kLong, [](RecordText& t, const SI_STATIONSTATE& v) {
    // The same number means different things in the two tables: 1 is enabled as a state and in as
    // a service, so the tables must not be swapped.
    t.Name("eState", kStationState, v.eState).Name("eService", kServiceState, v.eService);
  });
}
