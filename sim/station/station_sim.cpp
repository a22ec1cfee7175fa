// The station-interface library over the simulated board's event queue:
// boards of digital stations with their capability records, the keys and
// hook switch driven by the scenario, and the asynchronous operations
// completed by events (success, or failure when the scenario asks).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/board_scenario.h"
#include "sim/srl_scenario.h"
#include "sim/station_scenario.h"
#include "vendor/station.h"

namespace {

// Simulates boards of stations: each si_ call looks up its station, is written to a call log and
// is then refused, answered directly or completed by an event sent through simsrl_post. All state
// lives in the single Library object under one mutex, held for the length of a call. The scenario
// first adds boards, then opens stations by name, after which the returned handle identifies the
// station until si_Close. Most operations share Complete, which applies the failures set by
// simsi_fail, and its events may be held back by simsi_hold_completions. The simsi_ functions also
// drive keys and service changes and read back what the calls have set.
constexpr int kFirstSlot = 400;
constexpr int kAsync = Enum_AsyncMode;

struct Station {
  std::string name;
  SimSiStation caps;
  // Fixed when the board is added and different for each station; si_GetXmtSlot reports it.
  int slot = -1;
  // The event library's device number while open, -1 while closed.
  long handle = -1;
  // Set through si_SetEventMask; it gates key events only.
  bool eventsOn = false;
  bool ringing = false;
  int listening = -1;
  // The latest state the scenario gave each key. Keys not in the map are reported as up.
  std::map<uint32_t, SI_KEYSTATE> keys;
  // Text by page and row; a column is logged but not kept.
  std::map<std::pair<int, int>, std::string> display;
  int volume = 5, sensitivity = 5, route = 1;
};

// A completion kept back while the hold is on. It owns a copy of the bytes, because the answers
// passed to Post are usually locals of the calling function.
struct Pending {
  long dev;
  long type;
  std::vector<char> data;
};

struct Library {
  std::mutex lock;
  // Index 0 belongs to "ssiB1", so board numbers are one higher than the index.
  std::vector<int> boards;  // stations per board
  std::map<std::string, Station> stations;
  // Keyed by function name: 1 refuses the call, 2 accepts an asynchronous call and completes it
  // with a failure event. Functions that do not use Complete treat any entry as a refusal, where
  // they look at it.
  std::map<std::string, int> failures;
  bool hold = false;
  std::deque<Pending> held;
  // The last two back the pointers returned by simsi_calls and simsi_display, which must stay
  // valid after the lock is released.
  std::string calls, snapshot, shown;
};

Library& Lib() {
  static Library lib;
  return lib;
}

// A board query's failure with its error code.
int Fail(int* error, int code) {
  if (error) *error = code;
  return -1;
}

std::string StationName(int board, int station) {
  return "ssiB" + std::to_string(board) + "C" + std::to_string(station);
}

// Returns a pointer into the map, to be used only while the lock is held.
Station* ByHandle(Library& lib, int handle) {
  for (auto& [name, s] : lib.stations)
    if (s.handle == handle && handle >= 0) return &s;
  return nullptr;
}

Station* ByName(Library& lib, const char* name) {
  // A null name ends up as not found.
  auto it = name ? lib.stations.find(name) : lib.stations.end();
  return it == lib.stations.end() ? nullptr : &it->second;
}

// Writes one line per call, such as "si_SendAlert(ssiB1C2, 1)"; "?" replaces the name when no
// station was found or none applies.
void Log(Library& lib, const char* function, const Station* s, const std::string& values) {
  lib.calls += std::string(function) + "(" + (s ? s->name : "?") + (values.empty() ? "" : ", " + values) + ")\n";
}

int FailureOf(Library& lib, const char* function) {
  auto it = lib.failures.find(function);
  return it == lib.failures.end() ? 0 : it->second;
}

// Called with the library locked. This relies on simsrl_post only queueing the event, since a
// handler run in place could call an si_ function and block on the same mutex.
void Post(Library& lib, long dev, long type, const void* data, size_t size) {
  if (lib.hold) {
    const char* bytes = static_cast<const char*>(data);
    lib.held.push_back({dev, type, std::vector<char>(bytes, bytes + size)});
    return;
  }
  simsrl_post(dev, type, data, static_cast<long>(size));
}

// One call of an operation: logged, refused or completed. 'data' is what the
// success event carries.
int Complete(Library& lib, const char* function, Station* s, int mode, int success, const std::string& values,
             const void* data = nullptr, size_t size = 0) {
  // Logged before any check, so refused calls show up in simsi_calls as well.
  Log(lib, function, s, values);
  const int failure = FailureOf(lib, function);
  if (!s || failure == 1) return -1;
  if (mode != kAsync) return failure == 2 ? -1 : 0;
  if (failure == 2)
    Post(lib, s->handle, success + SiEvFailOffset, nullptr, 0);
  else
    Post(lib, s->handle, success, data, size);
  return 0;
}

std::string Ints(std::initializer_list<long> values) {
  std::string out;
  for (long v : values) out += (out.empty() ? "" : ", ") + std::to_string(v);
  return out;
}

// The counts given here come from the same caps that size the tables in Capabilities, so a caller
// can use them to allocate its blocks. Keep the two in step.
void FillMain(const Station& s, TSSiCapabilitiesMain* m) {
  *m = TSSiCapabilitiesMain{};
  std::snprintf(m->szType, sizeof m->szType, "Digital station");
  // A station with 24 keys becomes "SIM-24".
  std::snprintf(m->szModel, sizeof m->szModel, "SIM-%d", s.caps.keys);
  m->eStationStates = 3;
  m->eFunctions1 = 0x7F;
  m->eFunctions2 = SiNotGiven;
  m->iDisplayNumPages = 2;
  m->iDisplayNumRows = 2;
  m->iDisplayNumCols = 24;
  m->eDisplayAttributes = 1;
  m->eCallTimerActions = 3;
  m->eCallTimerFormats = SiNotGiven;
  m->eCallTimerLocations = 1;
  m->iRingerNumCadences = 4;
  m->iRingerNumTones = 2;
  m->eAlerts = 2;
  m->iNumKeys = s.caps.keys;
  m->iNumIndicators = s.caps.indicators;
  m->iNumVolumeDevices = s.caps.volumeDevices;
  m->iNumSensitivityDevices = s.caps.sensitivityDevices;
  m->iNumAudioDevices = s.caps.audioDevices;
  m->iNumSoftKeys = s.caps.softKeys;
  m->eParameters = s.caps.parameters;
}

// A table of 'count' records of T, each made by 'make(i)'.
template <class T, class F>
int FillTable(void* block, int size, int count, F make) {
  // The whole table must fit or nothing is written; a count of 0 succeeds with any size from 0 up.
  if (size < count * static_cast<int>(sizeof(T))) return -1;
  auto* out = static_cast<T*>(block);
  for (int i = 0; i < count; ++i) out[i] = make(i);
  return 0;
}

// The block must not be null, which si_GetStationCapabilities checks beforehand. Returns -1 for an
// unknown kind or a block that is too small.
int Capabilities(const Station& s, int kind, void* block, int size) {
  const SimSiStation& c = s.caps;
  switch (kind) {
    case SiCapMain:
      if (size < static_cast<int>(sizeof(TSSiCapabilitiesMain))) return -1;
      FillMain(s, static_cast<TSSiCapabilitiesMain*>(block));
      return 0;
    case SiCapKeys:
      return FillTable<TSSiCapabilitiesKey>(block, size, c.keys, [](int i) {
        // Key ids start at 1 and the second field alternates: i = 0 gives id 1 with SiNotGiven, i
        // = 1 gives id 2 with 3.
        return TSSiCapabilitiesKey{static_cast<uint32_t>(i + 1), i % 2 ? 3 : SiNotGiven};
      });
    case SiCapIndicators:
      return FillTable<TSSiCapabilitiesIndicator>(block, size, c.indicators, [](int i) {
        TSSiCapabilitiesIndicator r{};
        // Ids run from 100, so the third indicator is 102, each with two sub-indicators.
        r.ulIndicatorId = static_cast<uint32_t>(100 + i);
        r.iNumSubIndicators = 2;
        r.subIndicators[0] = {1, 7, 1};
        r.subIndicators[1] = {2, SiNotGiven, 3};
        return r;
      });
    case SiCapVolumeDevices:
      return FillTable<TSSiCapabilitiesVolumeDevice>(block, size, c.volumeDevices,
                                                     [](int i) { return TSSiCapabilitiesVolumeDevice{i + 1, 0, 10}; });
    case SiCapSensitivityDevices:
      return FillTable<TSSiCapabilitiesSensitivityDevice>(
          block, size, c.sensitivityDevices, [](int i) { return TSSiCapabilitiesSensitivityDevice{i + 1, 1, 8}; });
    case SiCapAudioDevices:
      // Captures the station's caps by reference, which is fine as the lambda is used only during
      // this call. Device numbers start at 2.
      return FillTable<TSSiCapabilitiesAudioDevice>(
          block, size, c.audioDevices, [&c](int i) { return TSSiCapabilitiesAudioDevice{i + 2, c.audioModes}; });
    case SiCapSoftKeys:
      return FillTable<TSSiCapabilitiesSoftKey>(block, size, c.softKeys,
                                                [](int i) { return TSSiCapabilitiesSoftKey{8 + i}; });
    default:
      return -1;
  }
}

// The station of a handle, locked.
struct Call {
  // Must stay the first member: members are initialized in order of declaration, and the lookup
  // for s has to run under the lock.
  std::lock_guard<std::mutex> guard{Lib().lock};
  Library& lib = Lib();
  // Null for an unknown or closed handle; each user has to allow for that.
  Station* s;
  explicit Call(int handle) : s(ByHandle(Lib(), handle)) {}
};

}  // namespace

extern "C" {

int si_GetBoardCount(int* count, int* error) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  Log(lib, "si_GetBoardCount", nullptr, "");
  if (!count || FailureOf(lib, "si_GetBoardCount")) return Fail(error, 26);
  *count = static_cast<int>(lib.boards.size());
  return 0;
}

// On entry *length is the size of the buffer, on return the length of the name with its
// terminator. Index 0 gives "ssiB1" and 6, the smallest size accepted.
int si_GetBoardName(int index, char* name, int* length, int* error) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  if (index < 0 || index >= static_cast<int>(lib.boards.size()) || !name || !length || *length < 6)
    return Fail(error, 2);
  std::snprintf(name, static_cast<size_t>(*length), "ssiB%d", index + 1);
  *length = static_cast<int>(std::strlen(name)) + 1;
  return 0;
}

int si_GetChannelCount(char* board, int* count, int* error) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  int n = 0;
  // The number is read from the name and checked against the boards present: "ssiB2" gives n = 2
  // and the entry at index 1. Text after the number is ignored.
  if (!board || !count || std::sscanf(board, "ssiB%d", &n) != 1 || n < 1 || n > static_cast<int>(lib.boards.size()))
    return Fail(error, 2);
  *count = lib.boards[static_cast<size_t>(n - 1)];
  return 0;
}

int si_Open(int* handle, char* name, int, void*) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  Station* s = ByName(lib, name);
  Log(lib, "si_Open", s, "");
  // A station can be open only once. All refusals come before the device is opened, so none of
  // them leaves a device behind.
  if (!s || !handle || s->handle >= 0 || FailureOf(lib, "si_Open")) return -1;
  const long dev = simsrl_open_device(name);
  if (dev < 0) return -1;
  s->handle = dev;
  // Each opening starts with key events off, until si_SetEventMask turns them on.
  s->eventsOn = false;
  *handle = static_cast<int>(dev);
  return 0;
}

int si_Close(int handle) {
  Call c(handle);
  Log(c.lib, "si_Close", c.s, "");
  if (!c.s) return -1;
  // The device is closed first, as its number is lost when the handle is set to -1. Key states,
  // display text and levels remain for the next opening.
  simsrl_close_device(c.s->handle);
  c.s->handle = -1;
  c.s->eventsOn = false;
  c.s->ringing = false;
  c.s->listening = -1;
  return 0;
}

int si_GetStationCapabilities(char* name, int kind, void* block, int size, int* error) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  Station* s = ByName(lib, name);
  Log(lib, "si_GetStationCapabilities", s, Ints({kind}));
  if (!s || !block || FailureOf(lib, "si_GetStationCapabilities")) return Fail(error, 16);
  // Both a short block and an unknown kind are reported as error 1.
  return Capabilities(*s, kind, block, size) == 0 ? 0 : Fail(error, 1);
}

int si_SetEventMask(int handle, int* events, int count, int state) {
  Call c(handle);
  Log(c.lib, "si_SetEventMask", c.s, Ints({count, state}));
  if (!c.s || !events || FailureOf(c.lib, "si_SetEventMask")) return -1;
  for (int i = 0; i < count; ++i)
    if (events[i] == SiEvKeyState) c.s->eventsOn = state == 1;
  return 0;
}

int si_SetRinger(int handle, SI_RINGER* ringer, int mode) {
  Call c(handle);
  // Null arguments are refused before Complete, so such calls are not logged.
  if (!ringer) return -1;
  const int r = Complete(c.lib, "si_SetRinger", c.s, mode, SiEvSetRingerSuccess, Ints({ringer->iCadence, ringer->iTone}));
  // A result of 0 is not enough here: an asynchronous call set to fail with 2 also returns 0, and
  // the ringer must not change then. Cadence 0 means silent.
  if (r == 0 && FailureOf(c.lib, "si_SetRinger") == 0) c.s->ringing = ringer->iCadence != 0;
  return r;
}

// Logged and then refused for every handle, with no event.
int si_GetRinger(int handle, SI_RINGER*, int) {
  Call c(handle);
  Log(c.lib, "si_GetRinger", c.s, "");
  return -1;
}

int si_SendAlert(int handle, int alert, int mode) {
  Call c(handle);
  return Complete(c.lib, "si_SendAlert", c.s, mode, SiEvSendAlertSuccess, Ints({alert}));
}

int si_SetVolume(int handle, SI_VOLUME* v, int mode) {
  Call c(handle);
  if (!v) return -1;
  if (c.s) c.s->volume = v->iVolume;
  return Complete(c.lib, "si_SetVolume", c.s, mode, SiEvSetVolumeSuccess, Ints({v->eDevice, v->iVolume}));
}

int si_GetVolume(int handle, SI_VOLUME* v, int mode) {
  Call c(handle);
  if (!v) return -1;
  // The event carries the level first and the device second. The null test is needed because an
  // unknown handle is only refused later, inside Complete, after being logged.
  const int32_t answer[2] = {c.s ? c.s->volume : 0, v->eDevice};
  return Complete(c.lib, "si_GetVolume", c.s, mode, SiEvGetVolumeSuccess, Ints({v->eDevice}), answer, sizeof answer);
}

int si_SetSensitivity(int handle, SI_SENSITIVITY* v, int mode) {
  Call c(handle);
  if (!v) return -1;
  if (c.s) c.s->sensitivity = v->iSensitivity;
  return Complete(c.lib, "si_SetSensitivity", c.s, mode, SiEvSetSensitivitySuccess,
                  Ints({v->eDevice, v->iSensitivity}));
}

int si_GetSensitivity(int handle, SI_SENSITIVITY* v, int mode) {
  Call c(handle);
  if (!v) return -1;
  const int32_t answer[2] = {c.s ? c.s->sensitivity : 0, v->eDevice};
  return Complete(c.lib, "si_GetSensitivity", c.s, mode, SiEvGetSensitivitySuccess, Ints({v->eDevice}), answer,
                  sizeof answer);
}

int si_SetIndicator(int handle, SI_INDICATOR* v, int mode) {
  Call c(handle);
  if (!v) return -1;
  return Complete(c.lib, "si_SetIndicator", c.s, mode, SiEvSetIndicatorSuccess,
                  Ints({static_cast<long>(v->ulIndicatorId), v->eSubIndicator, v->eState, v->eColor}));
}

int si_GetIndicator(int handle, SI_INDICATOR* v, int mode) {
  Call c(handle);
  if (!v) return -1;
  // The id and sub-indicator are echoed from the request; the other two fields are constants and
  // do not reflect si_SetIndicator.
  const SI_INDICATOR answer{v->ulIndicatorId, v->eSubIndicator, 2, 4};
  return Complete(c.lib, "si_GetIndicator", c.s, mode, SiEvGetIndicatorSuccess,
                  Ints({static_cast<long>(v->ulIndicatorId), v->eSubIndicator}), &answer, sizeof answer);
}

int si_GetKeyState(int handle, SI_KEYSTATE* k, int mode) {
  Call c(handle);
  if (!k) return -1;
  // The answer for a key the scenario has never touched: up, with 0 in the last field.
  SI_KEYSTATE answer{k->ulKeyId, SiKeyStateUp, 0};
  if (c.s) {
    auto it = c.s->keys.find(k->ulKeyId);
    if (it != c.s->keys.end()) answer = it->second;
  }
  const int r = Complete(c.lib, "si_GetKeyState", c.s, mode, SiEvGetKeyStateSuccess,
                         Ints({static_cast<long>(k->ulKeyId)}), &answer, sizeof answer);
  // Only a synchronous caller gets the answer in its own structure; an asynchronous one finds it
  // in the event.
  if (r == 0 && mode != kAsync) *k = answer;
  return r;
}

int si_SetSoftKeyText(int handle, SI_SOFTKEYTEXT* t, int mode) {
  Call c(handle);
  if (!t || !t->pszText) return -1;
  return Complete(c.lib, "si_SetSoftKeyText", c.s, mode, SiEvSetSoftKeyTextSuccess,
                  std::to_string(t->ulKeyId) + ", \"" + t->pszText + "\"");
}

int si_GetSoftKeyText(int handle, SI_SOFTKEYTEXT* t, int mode) {
  Call c(handle);
  if (!t) return -1;
  // The text is made from the id, not stored: key 8 gives "Key8", sent as 5 bytes with its
  // terminator.
  const std::string text = "Key" + std::to_string(t->ulKeyId);
  return Complete(c.lib, "si_GetSoftKeyText", c.s, mode, SiEvGetSoftKeyTextSuccess,
                  Ints({static_cast<long>(t->ulKeyId), t->iLen}), text.c_str(), text.size() + 1);
}

int si_SetLocalAudioRoute(int handle, SI_LOCALAUDIOROUTE* r, int mode) {
  Call c(handle);
  if (!r) return -1;
  if (c.s) c.s->route = r->eMode;
  return Complete(c.lib, "si_SetLocalAudioRoute", c.s, mode, SiEvSetLocalAudioRouteSuccess,
                  Ints({r->eDevice, r->eMode}));
}

int si_GetLocalAudioRoute(int handle, SI_LOCALAUDIOROUTE* r, int mode) {
  Call c(handle);
  if (!r) return -1;
  const int32_t answer[2] = {c.s ? c.s->route : 0, r->eDevice};
  return Complete(c.lib, "si_GetLocalAudioRoute", c.s, mode, SiEvGetLocalAudioRouteSuccess, Ints({r->eDevice}),
                  answer, sizeof answer);
}

int si_DisplayClear(int handle, int page, int row, int mode) {
  Call c(handle);
  // Removes this one row; erasing a row that was never set does nothing.
  if (c.s) c.s->display.erase({page, row});
  return Complete(c.lib, "si_DisplayClear", c.s, mode, SiEvDisplayClearSuccess, Ints({page, row}));
}

int si_SetDisplayActivePage(int handle, int page, int mode) {
  Call c(handle);
  return Complete(c.lib, "si_SetDisplayActivePage", c.s, mode, SiEvSetDisplayActivePageSuccess, Ints({page}));
}

int si_SetDisplayText(int handle, SI_DISPLAYTEXT* t, int mode) {
  Call c(handle);
  if (!t || !t->pszText || t->iLen < 0) return -1;
  // iLen is an upper limit and the text need not be terminated within it: "Hello" with 3 gives
  // "Hel", "Hi" with 24 gives "Hi".
  const std::string text(t->pszText, strnlen(t->pszText, static_cast<size_t>(t->iLen)));
  // Replaces the whole row, whatever column was given.
  if (c.s) c.s->display[{t->iPage, t->iRow}] = text;
  return Complete(c.lib, "si_SetDisplayText", c.s, mode, SiEvSetDisplayTextSuccess,
                  Ints({t->iPage, t->iRow, t->iCol, static_cast<long>(t->ulAttribute), t->iLen}) + ", \"" + text +
                      "\"");
}

int si_GetDisplayText(int handle, SI_DISPLAYTEXT* t, int mode) {
  Call c(handle);
  if (!t) return -1;
  std::string text;
  if (c.s) {
    auto it = c.s->display.find({t->iPage, t->iRow});
    // A negative length must become 0 first, because as a size_t it would be huge and return the
    // whole row. An unset row gives an empty text, sent as a single zero byte.
    if (it != c.s->display.end()) text = it->second.substr(0, static_cast<size_t>(std::max(t->iLen, 0)));
  }
  return Complete(c.lib, "si_GetDisplayText", c.s, mode, SiEvGetDisplayTextSuccess,
                  Ints({t->iPage, t->iRow, t->iLen}), text.c_str(), text.size() + 1);
}

int si_GetDisplayCursorPos(int handle, SI_CURSORPOS* p, int mode) {
  Call c(handle);
  if (!p) return -1;
  const SI_CURSORPOS answer{p->iPage, 1, 12};
  return Complete(c.lib, "si_GetDisplayCursorPos", c.s, mode, SiEvGetDisplayCursorPosSuccess, Ints({p->iPage}),
                  &answer, sizeof answer);
}

int si_SetCallTimer(int handle, SI_CALLTIMER* t, int mode) {
  Call c(handle);
  if (!t) return -1;
  return Complete(c.lib, "si_SetCallTimer", c.s, mode, SiEvSetCallTimerSuccess,
                  Ints({t->eAction, t->eFormat, t->eLocation, static_cast<long>(t->ulTimeSec)}));
}

int si_SetCallerId(int handle, SI_CALLERID* id, int mode) {
  Call c(handle);
  if (!id) return -1;
  // The fields are arrays of fixed width, so reading stops at the width if no terminator comes
  // first. The log then shows, for example, "12/31 23:59 Name 100".
  auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
  return Complete(c.lib, "si_SetCallerId", c.s, mode, SiEvSetCallerIdSuccess,
                  text(id->month, 16) + "/" + text(id->day, 16) + " " + text(id->hour, 16) + ":" +
                      text(id->minute, 16) + " " + text(id->name, 64) + " " + text(id->number, 64));
}

int si_SetParm(int handle, SI_PARM* p, int mode) {
  Call c(handle);
  // Only four-byte values are accepted, which matches the int32_t they are copied into; memcpy
  // avoids relying on the alignment of pvData.
  if (!p || !p->pvData || p->iLen != 4) return -1;
  int32_t word = 0;
  std::memcpy(&word, p->pvData, sizeof word);
  return Complete(c.lib, "si_SetParm", c.s, mode, SiEvSetParmSuccess, Ints({p->eParameter, word}));
}

int si_GetParm(int handle, SI_PARM*, int) {
  Call c(handle);
  Log(c.lib, "si_GetParm", c.s, "");
  return -1;
}

int si_SetStationState(int handle, SI_STATIONSTATE* st, int mode) {
  Call c(handle);
  if (!st) return -1;
  return Complete(c.lib, "si_SetStationState", c.s, mode, SiEvSetStationStateSuccess, Ints({st->eState, st->eService}));
}

int si_GetStationState(int handle, SI_STATIONSTATE*, int) {
  Call c(handle);
  Log(c.lib, "si_GetStationState", c.s, "");
  return -1;
}

int si_GetXmtSlot(int handle, long* slot) {
  Call c(handle);
  Log(c.lib, "si_GetXmtSlot", c.s, "");
  if (!c.s || !slot || FailureOf(c.lib, "si_GetXmtSlot")) return -1;
  *slot = c.s->slot;
  return 0;
}

int si_Listen(int handle, unsigned long slot, int mode) {
  Call c(handle);
  const int r = Complete(c.lib, "si_Listen", c.s, mode, SiEvListenSuccess, Ints({static_cast<long>(slot)}));
  if (r == 0) c.s->listening = static_cast<int>(slot);
  return r;
}

int si_UnListen(int handle, int mode) {
  Call c(handle);
  // The success event is the code after SiEvListenSuccess, and a failure adds SiEvFailOffset to
  // that.
  const int r = Complete(c.lib, "si_UnListen", c.s, mode, SiEvListenSuccess + 1, "");
  if (r == 0) c.s->listening = -1;
  return r;
}

// ---- scenario ----

void simsi_reset() {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  lib.boards.clear();
  lib.stations.clear();
  lib.failures.clear();
  lib.hold = false;
  // Completions still held are dropped without being posted.
  lib.held.clear();
  lib.calls.clear();
}

// Null caps give the stations the default capabilities. Boards are numbered in the order they are
// added, so the first station of the second board is "ssiB2C1".
void simsi_add_board(int stations, const SimSiStation* caps) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  lib.boards.push_back(stations);
  const int board = static_cast<int>(lib.boards.size());
  for (int i = 1; i <= stations; ++i) {
    Station s;
    s.name = StationName(board, i);
    s.caps = caps ? *caps : SimSiStation{};
    // Counts the stations of all boards, so it has to be read before this one is inserted. With
    // two stations on the first board, these get 400 and 401 and the second board starts at 402.
    s.slot = kFirstSlot + static_cast<int>(lib.stations.size());
    lib.stations[s.name] = s;
  }
}

bool simsi_set_station(const char* station, const SimSiStation* caps) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  Station* s = ByName(lib, station);
  if (!s || !caps) return false;
  s->caps = *caps;
  return true;
}

// Returns true only if an event was posted; the station must be open with key events on.
bool simsi_key(const char* station, int key, int state, int ms) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  Station* s = ByName(lib, station);
  if (!s || s->handle < 0) return false;
  const SI_KEYSTATE event{static_cast<uint32_t>(key), state, ms};
  // Stored before the test for events, so si_GetKeyState sees the new state even when no event is
  // sent.
  s->keys[event.ulKeyId] = event;
  if (!s->eventsOn) return false;
  // Goes straight to simsrl_post: holding completions does not delay key events, nor the service
  // events below.
  simsrl_post(s->handle, SiEvKeyState, &event, sizeof event);
  return true;
}

bool simsi_service(const char* station, bool in) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  Station* s = ByName(lib, station);
  // Needs an open station only; the event mask plays no part.
  if (!s || s->handle < 0) return false;
  simsrl_post(s->handle, in ? SiEvDeviceServiceIn : SiEvDeviceServiceOut, nullptr, 0);
  return true;
}

// The name must match the one the function logs, such as "si_Open". A failure stays in force for
// every later call until it is set to 0 or simsi_reset runs.
void simsi_fail(const char* function, int how) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  if (how == 0)
    lib.failures.erase(function);
  else
    lib.failures[function] = how;
}

void simsi_hold_completions(bool hold) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  lib.hold = hold;
  if (hold) return;
  // Released in the order the operations were called, still under the lock, so no new completion
  // can slip in between.
  for (const Pending& p : lib.held) simsrl_post(p.dev, p.type, p.data.data(), static_cast<long>(p.data.size()));
  lib.held.clear();
}

const char* simsi_calls() {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  // The log itself may be reallocated by the next si_ call, so a copy is handed out. The pointer
  // holds until simsi_calls is called again.
  lib.snapshot = lib.calls;
  return lib.snapshot.c_str();
}

int simsi_open_count() {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  int n = 0;
  // A closed station has handle -1 and adds 0.
  for (auto& [name, s] : lib.stations) n += s.handle >= 0;
  return n;
}

bool simsi_ringing(const char* station) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  Station* s = ByName(lib, station);
  return s && s->ringing;
}

int simsi_listening(const char* station) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  Station* s = ByName(lib, station);
  return s ? s->listening : -1;
}

const char* simsi_display(const char* station, int page, int row) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  Station* s = ByName(lib, station);
  // An unknown station and an empty row both give "". The result is overwritten by the next call.
  lib.shown.clear();
  if (s) {
    auto it = s->display.find({page, row});
    if (it != s->display.end()) lib.shown = it->second;
  }
  return lib.shown.c_str();
}
}
