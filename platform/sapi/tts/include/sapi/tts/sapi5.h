// The voice-side speech interfaces the text-to-speech devices call: a voice
// that writes its audio into a stream of the caller's, in the format that
// stream asks for; voice tokens with their attributes; end-of-input
// notification on the thread that registered for it (which must pump
// messages). Objects are made by CreateInstance, as a class factory would.
#pragma once
#include "com/guid.h"
#include "com/unknown.h"
#include "sapi/tts/types.h"

namespace sapitts {

using sapi::WaveFormatEx;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;

struct STATSTG;

struct ISequentialStream : IUnknown {
  virtual HRESULT Read(void* data, ULONG size, ULONG* read) = 0;
  virtual HRESULT Write(const void* data, ULONG size, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
  virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;
  virtual HRESULT SetSize(ULONGLONG size) = 0;
  virtual HRESULT CopyTo(IStream* to, ULONGLONG size, ULONGLONG* read, ULONGLONG* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULONGLONG offset, ULONGLONG size, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULONGLONG offset, ULONGLONG size, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  virtual HRESULT Clone(IStream** out) = 0;
};

// The format block is CoTaskMemAlloc'ed for the caller.
struct ISpStreamFormat : IStream {
  virtual HRESULT GetFormat(GUID* formatId, WaveFormatEx** format) = 0;
};

struct ISpDataKey : IUnknown {
  // The value is CoTaskMemAlloc'ed; SPERR_NOT_FOUND when there is none.
  virtual HRESULT GetStringValue(LPCWSTR name, LPWSTR* value) = 0;
  virtual HRESULT OpenKey(LPCWSTR name, ISpDataKey** key) = 0;
};

struct ISpObjectToken : ISpDataKey {
  virtual HRESULT SetId(LPCWSTR category, LPCWSTR id, BOOL create) = 0;
  virtual HRESULT GetId(LPWSTR* id) = 0;
};

struct IEnumSpObjectTokens : IUnknown {
  virtual HRESULT Next(ULONG count, ISpObjectToken** tokens, ULONG* fetched) = 0;
};

struct ISpObjectTokenCategory : ISpDataKey {
  virtual HRESULT SetId(LPCWSTR id, BOOL create) = 0;
  virtual HRESULT EnumTokens(LPCWSTR required, LPCWSTR optional, IEnumSpObjectTokens** out) = 0;
};

using SPNOTIFYCALLBACK = void(WPARAM wParam, LPARAM lParam);

struct ISpNotifySource : IUnknown {
  virtual HRESULT SetNotifyCallbackFunction(SPNOTIFYCALLBACK* callback, WPARAM wParam,
                                            LPARAM lParam) = 0;
};

struct ISpEventSource : ISpNotifySource {
  virtual HRESULT SetInterest(ULONGLONG eventInterest, ULONGLONG queuedInterest) = 0;
};

struct SPVOICESTATUS {
  ULONG ulCurrentStream;
  ULONG ulLastStreamQueued;
  HRESULT hrLastResult;
  DWORD dwRunningState;
  ULONG ulInputWordPos;
  ULONG ulInputWordLen;
  ULONG ulInputSentPos;
  ULONG ulInputSentLen;
};

struct ISpVoice : ISpEventSource {
  virtual HRESULT SetOutput(IUnknown* output, BOOL allowFormatChanges) = 0;
  virtual HRESULT Speak(LPCWSTR text, DWORD flags, ULONG* streamNumber) = 0;
  virtual HRESULT GetStatus(SPVOICESTATUS* status, LPWSTR* lastBookmark) = 0;
  virtual HRESULT SetRate(long rate) = 0;
  virtual HRESULT GetRate(long* rate) = 0;
  virtual HRESULT SetVolume(uint16_t volume) = 0;
  virtual HRESULT GetVolume(uint16_t* volume) = 0;
  virtual HRESULT SetVoice(ISpObjectToken* token) = 0;
  virtual HRESULT GetVoice(ISpObjectToken** token) = 0;
};

// Speak flags.
constexpr DWORD SPF_ASYNC = 1;
constexpr DWORD SPF_PURGEBEFORESPEAK = 2;
constexpr DWORD SPF_IS_FILENAME = 4;
constexpr DWORD SPF_IS_XML = 8;
constexpr DWORD SPF_IS_NOT_XML = 16;

// Events.
constexpr int SPEI_END_INPUT_STREAM = 2;
constexpr ULONGLONG SPFEI_FLAGCHECK = (1ULL << 30) | (1ULL << 33);
constexpr ULONGLONG SPFEI(int event) { return (1ULL << event) | SPFEI_FLAGCHECK; }

constexpr HRESULT SPERR_UNINITIALIZED = MakeHResult(0x80045001);
constexpr HRESULT SPERR_UNSUPPORTED_FORMAT = MakeHResult(0x80045003);
constexpr HRESULT SPERR_NOT_FOUND = MakeHResult(0x8004503A);
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = MakeHResult(0x80030002);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005);

inline constexpr GUID SPDFID_WaveFormatEx{
    0xC31ADBAE, 0x527F, 0x4FF5, {0xA2, 0x30, 0xF6, 0x2B, 0xB6, 0x1F, 0xF7, 0x0C}};

inline constexpr IID IID_ISequentialStream{0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ISpStreamFormat{0x3B1D7A1E, 0x5C53, 0x4C7A, {0x91, 0x18, 0x3A, 0x41, 0x0B, 0x6A, 0x44, 0x01}};
inline constexpr IID IID_ISpDataKey{0x3B1D7A1E, 0x5C53, 0x4C7A, {0x91, 0x18, 0x3A, 0x41, 0x0B, 0x6A, 0x44, 0x02}};
inline constexpr IID IID_ISpObjectToken{0x3B1D7A1E, 0x5C53, 0x4C7A, {0x91, 0x18, 0x3A, 0x41, 0x0B, 0x6A, 0x44, 0x03}};
inline constexpr IID IID_IEnumSpObjectTokens{0x3B1D7A1E, 0x5C53, 0x4C7A, {0x91, 0x18, 0x3A, 0x41, 0x0B, 0x6A, 0x44, 0x04}};
inline constexpr IID IID_ISpObjectTokenCategory{0x3B1D7A1E, 0x5C53, 0x4C7A, {0x91, 0x18, 0x3A, 0x41, 0x0B, 0x6A, 0x44, 0x05}};
inline constexpr IID IID_ISpEventSource{0x3B1D7A1E, 0x5C53, 0x4C7A, {0x91, 0x18, 0x3A, 0x41, 0x0B, 0x6A, 0x44, 0x06}};
inline constexpr IID IID_ISpVoice{0x3B1D7A1E, 0x5C53, 0x4C7A, {0x91, 0x18, 0x3A, 0x41, 0x0B, 0x6A, 0x44, 0x07}};
inline constexpr CLSID CLSID_SpVoice{0x3B1D7A1E, 0x5C53, 0x4C7A, {0x91, 0x18, 0x3A, 0x41, 0x0B, 0x6A, 0x45, 0x01}};
inline constexpr CLSID CLSID_SpObjectToken{0x3B1D7A1E, 0x5C53, 0x4C7A, {0x91, 0x18, 0x3A, 0x41, 0x0B, 0x6A, 0x45, 0x02}};
inline constexpr CLSID CLSID_SpObjectTokenCategory{0x3B1D7A1E, 0x5C53, 0x4C7A, {0x91, 0x18, 0x3A, 0x41, 0x0B, 0x6A, 0x45, 0x03}};

// The category of the installed voices and the prefix of their token ids.
inline constexpr char16_t kVoicesCategoryId[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Voices";

// Makes an object of one of the classes above (or of sapi4.h) and answers
// it for iid; REGDB_E_CLASSNOTREG for another class, E_FAIL when the
// synthesiser cannot start.
HRESULT CreateInstance(REFCLSID clsid, REFIID iid, void** out);

}  // namespace sapitts
