// The mode-side speech interfaces the older text-to-speech devices call:
// modes found by an enumerator and selected into an engine (ITTSCentral),
// its attributes, text given in blocks with a buffer sink that hears of
// words and of each block's end, and the telephony audio destination that
// hands the engine's audio to an audio object of the caller's (IAudio,
// IAudioDest) and hears back through IAudioDestNotifySink. Every call to
// the caller's objects comes on the thread that selected the mode, which
// must pump messages.
#pragma once
#include "com/guid.h"
#include "com/unknown.h"
#include "sapi/tts/types.h"

namespace sapitts {

using sapi::SDATA;
using QWORD = ULONGLONG;
using LANGID = WORD;

// Declares the binary contract between the mode-side objects and their callers. CreateInstance
// gives the first object, ITTSFind::Select turns a mode id and an audio object into an
// ITTSCentral, and TextData then takes the text while progress comes back through sinks. The order
// of the methods in each interface is its vtable layout, so moving or inserting one breaks callers
// built against the old order.
struct IAudio : IUnknown {
  virtual HRESULT Flush() = 0;
  virtual HRESULT LevelGet(DWORD* level) = 0;
  virtual HRESULT LevelSet(DWORD level) = 0;
  virtual HRESULT PassNotify(void* sink, IID iid) = 0;
  virtual HRESULT PosnGet(QWORD* position) = 0;
  virtual HRESULT Claim() = 0;
  virtual HRESULT UnClaim() = 0;
  virtual HRESULT Start() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT TotalGet(QWORD* total) = 0;
  virtual HRESULT ToFileTime(QWORD* position, QWORD* fileTime) = 0;
  virtual HRESULT WaveFormatGet(SDATA* format) = 0;
  virtual HRESULT WaveFormatSet(SDATA format) = 0;
};

// The engine's side of the audio flow: FreeSpace asks for the room through out pointers and
// DataSet delivers a block of the given size in bytes.
struct IAudioDest : IUnknown {
  virtual HRESULT FreeSpace(DWORD* bytes, BOOL* eof) = 0;
  virtual HRESULT DataSet(void* data, DWORD size) = 0;
  virtual HRESULT BookMark(DWORD mark) = 0;
};

// The way back from the audio object. Its FreeSpace receives the room as values, where the method
// of the same name in IAudioDest is asked for it.
struct IAudioDestNotifySink : IUnknown {
  virtual HRESULT AudioStop(WORD reason) = 0;
  virtual HRESULT AudioStart() = 0;
  virtual HRESULT FreeSpace(DWORD bytes, BOOL eof) = 0;
  virtual HRESULT BookMark(DWORD mark, BOOL flushed) = 0;
};

struct IAudioTel : IUnknown {
  // The object arrives as a plain IUnknown, so its IAudio and IAudioDest have to be obtained
  // through QueryInterface.
  virtual HRESULT AudioObject(IUnknown* audio) = 0;
  virtual HRESULT WaveFormatSet(SDATA format) = 0;
};

struct ITTSNotifySink : IUnknown {
  virtual HRESULT AttribChanged(DWORD attribute) = 0;
  virtual HRESULT AudioStart(QWORD time) = 0;
  virtual HRESULT AudioStop(QWORD time) = 0;
  virtual HRESULT Visual(QWORD time, char phoneme, char enginePhoneme, DWORD hints, void* mouth) = 0;
};

// Belongs to a single TextData call, which names it as bufSink, while an ITTSNotifySink is
// registered on the engine as a whole.
struct ITTSBufNotifySink : IUnknown {
  virtual HRESULT TextDataDone(QWORD time, DWORD flags) = 0;
  virtual HRESULT TextDataStarted(QWORD time) = 0;
  virtual HRESULT BookMark(QWORD time, DWORD mark) = 0;
  // The offset is in bytes of the text given to TextData. The synthesiser's word callback counts
  // UTF-16 units, and the two need not agree where a character is not one byte.
  virtual HRESULT WordPosition(QWORD time, DWORD byteOffset) = 0;
};

// A struct and not a bare number, so that a DWORD such as the neighbouring flags cannot be passed
// in its place.
struct VOICECHARSET {
  DWORD value;
};
constexpr VOICECHARSET CHARSET_TEXT{0};
constexpr DWORD TTSDATAFLAG_TAGGED = 1;

struct ITTSCentral : IUnknown {
  // The sink is an untyped pointer, so the compiler checks nothing: iid must name the interface
  // the pointer really is.
  virtual HRESULT TextData(VOICECHARSET charset, DWORD flags, SDATA text, void* bufSink, IID iid) = 0;
  // The key written here is what UnRegister takes, so the caller has to keep it as long as the
  // sink is registered.
  virtual HRESULT Register(void* sink, IID iid, DWORD* key) = 0;
  virtual HRESULT UnRegister(DWORD key) = 0;
  virtual HRESULT AudioReset() = 0;
};

// Getters write through their pointer and setters take the value. The speed and pitch limits stand
// at the end of the header.
struct ITTSAttributes : IUnknown {
  virtual HRESULT PitchGet(WORD* pitch) = 0;
  virtual HRESULT PitchSet(WORD pitch) = 0;
  virtual HRESULT RealTimeGet(DWORD* realTime) = 0;
  virtual HRESULT RealTimeSet(DWORD realTime) = 0;
  virtual HRESULT SpeedGet(DWORD* speed) = 0;
  virtual HRESULT SpeedSet(DWORD speed) = 0;
  virtual HRESULT VolumeGet(DWORD* volume) = 0;
  virtual HRESULT VolumeSet(DWORD volume) = 0;
};

constexpr int kModeText = 262;
// A fixed-size record that callers hold in arrays for ITTSEnum::Next, so changing a field or
// kModeText changes the layout on both sides. A text field has room for 261 characters and the
// terminator.
struct TTSMODEINFO {
  GUID gEngineID;
  char szMfgName[kModeText];
  char szProductName[kModeText];
  GUID gModeID;
  char szModeName[kModeText];
  struct {
    LANGID LanguageID;
    char szDialect[kModeText];
  } language;
  char szSpeaker[kModeText];
  char szStyle[kModeText];
  WORD wGender;
  WORD wAge;
  DWORD dwFeatures;
  DWORD dwInterfaces;
  DWORD dwEngineFeatures;
};
constexpr WORD GENDER_NEUTRAL = 0, GENDER_FEMALE = 1, GENDER_MALE = 2;

struct ITTSEnum : IUnknown {
  // The array must have room for count records.
  virtual HRESULT Next(ULONG count, TTSMODEINFO* modes, ULONG* fetched) = 0;
};

struct ITTSFind : IUnknown {
  virtual HRESULT Select(GUID mode, ITTSCentral** central, IUnknown* audio) = 0;
};

// The top bit is set in these codes, so FAILED holds for them. They lie in the interface-specific
// range, where a number has its meaning only together with the interface that returned it.
constexpr HRESULT AUDERR_NOTENOUGHDATA_ROOM = MakeHResult(0x80040201);
constexpr HRESULT AUDERR_BADFORMAT = MakeHResult(0x80040202);
constexpr HRESULT TTSERR_INVALIDCHAR = MakeHResult(0x80040208);
constexpr HRESULT TTSERR_QUEUEFULL = MakeHResult(0x8004020A);
constexpr HRESULT TTSERR_WAVEDEVICEBUSY = MakeHResult(0x80040203);

// Objects are found by comparing these ids, so a single changed digit makes an interface
// unobtainable for existing callers.
inline constexpr CLSID CLSID_AudioDestTel{0x2EC5A8A6, 0xE65B, 0x11D0, {0x8F, 0xAC, 0x08, 0x00, 0x2B, 0xE4, 0xE6, 0x2A}};
inline constexpr IID IID_IAudioTel{0x2EC5A8A7, 0xE65B, 0x11D0, {0x8F, 0xAC, 0x08, 0x00, 0x2B, 0xE4, 0xE6, 0x2A}};
inline constexpr CLSID CLSID_TTSEnumerator{0xD67C0280, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
inline constexpr IID IID_ITTSFind{0x7AA42960, 0x4A47, 0x101B, {0x93, 0x1A, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
inline constexpr IID IID_ITTSEnum{0x05EB6C6D, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
inline constexpr IID IID_ITTSNotifySink{0xC0FA8F40, 0x4A46, 0x101B, {0x93, 0x1A, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
// A second id for notification sinks; this header declares no separate struct for it.
inline constexpr IID IID_ITTSNotifySink2{0x05EB6C6F, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
inline constexpr IID IID_ITTSBufNotifySink{0xE4963D40, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
inline constexpr IID IID_ITTSAttributes{0x1287A280, 0x4A47, 0x101B, {0x93, 0x1A, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
inline constexpr IID IID_ITTSCentral{0x28016060, 0x4A47, 0x101B, {0x93, 0x1A, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
inline constexpr IID IID_IAudioDest{0x2EC34DA0, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
inline constexpr IID IID_IAudio{0xF546B340, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
inline constexpr IID IID_IAudioDestNotifySink{0xACB08C00, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};

// The engine's speed range in words a minute and its pitch range.
constexpr DWORD kMinSpeed = 80, kMaxSpeed = 450, kDefaultSpeed = 175;
// These repeat the synthesiser's own limits and defaults (80, 450 and 175 words a minute, pitch 50
// of 0 to 100) and have to change together with them.
constexpr WORD kMaxPitch = 100, kDefaultPitch = 50;

// In the loader's definition the first call opens the library. If that fails, the result is
// REGDB_E_CLASSNOTREG and a null object, and later calls do not try again.
HRESULT CreateInstance(REFCLSID clsid, REFIID iid, void** out);

}  // namespace sapitts
