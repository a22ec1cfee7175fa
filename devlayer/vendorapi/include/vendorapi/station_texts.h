// Texts of the station-interface arguments: the names of the library's
// enumerations ("[Unrecognized]" for other values) and one-line texts of its
// records.
#pragma once
#include <string>

struct SI_CALLERID;
struct SI_CALLTIMER;
struct SI_CURSORPOS;
struct SI_DISPLAYTEXT;
struct SI_INDICATOR;
struct SI_KEYSTATE;
struct SI_LOCALAUDIOROUTE;
struct SI_PARM;
struct SI_RINGER;
struct SI_SENSITIVITY;
struct SI_SOFTKEYTEXT;
struct SI_STATIONSTATE;
struct SI_VOLUME;

const char* SiModeToStr(int mode);
const char* SiCapabilitiesToStr(int capability);
const char* SiEventStateToStr(int state);
const char* SiAlertTypeToStr(int type);
// The names of the value an error argument and an event list point at.
const char* SiErrorToStr(const int* error);
const char* SiEventToStr(const int* events);

std::string SiRingerText(const SI_RINGER* r);
std::string SiVolumeText(const SI_VOLUME* r);
std::string SiSensitivityText(const SI_SENSITIVITY* r);
std::string SiIndicatorText(const SI_INDICATOR* r);
std::string SiKeyStateText(const SI_KEYSTATE* r);
std::string SiSoftKeyText(const SI_SOFTKEYTEXT* r);
std::string SiAudioRouteText(const SI_LOCALAUDIOROUTE* r);
std::string SiDisplayText(const SI_DISPLAYTEXT* r);
std::string SiCursorPosText(const SI_CURSORPOS* r);
std::string SiCallTimerText(const SI_CALLTIMER* r);
std::string SiCallerIdText(const SI_CALLERID* r);
std::string SiParmText(const SI_PARM* r);
std::string SiStationStateText(const SI_STATIONSTATE* r);
