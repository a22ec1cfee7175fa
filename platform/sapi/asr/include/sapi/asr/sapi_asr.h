// A small speech-recognition interface in the manner of the Windows speech
// API, over PocketSphinx: a recogniser reading an input stream, its
// recognition contexts, their grammars (loaded from XML grammar files and
// handed to the engine as JSGF), phrase results, events with notification on
// the thread that asked for them, and recogniser tokens with attributes.
// Only the members the recogniser device calls exist.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "com/unknown.h"

using ULONGLONG = std::uint64_t;
using SPGRAMMARHANDLE = void*;

// The 18-byte wave format record a stream reports.
#pragma pack(push, 1)
struct SpWaveFormatEx {
  std::uint16_t wFormatTag;
  std::uint16_t nChannels;
  std::uint32_t nSamplesPerSec;
  std::uint32_t nAvgBytesPerSec;
  std::uint16_t nBlockAlign;
  std::uint16_t wBitsPerSample;
  std::uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(SpWaveFormatEx) == 18);

inline constexpr GUID SPDFID_WaveFormatEx{0xC31ADBAE, 0x527F, 0x4FF5, {0xA2, 0x30, 0xF6, 0x2B, 0xB6, 0x1F, 0xF7, 0x0C}};
inline constexpr IID IID_ISequentialStream{0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ISpStreamFormat{0xBED530BE, 0x2606, 0x4F4D, {0xA1, 0xC0, 0x54, 0xC5, 0xCD, 0xA5, 0x56, 0x6F}};
inline constexpr IID IID_ISpEventSource{0xBE7A9CCE, 0x5F9E, 0x11D2, {0x96, 0x0F, 0x00, 0xC0, 0x4F, 0x8E, 0xE6, 0x28}};

constexpr HRESULT SPERR_UNSUPPORTED_FORMAT = MakeHResult(0x80045003);
constexpr HRESULT SPERR_UNINITIALIZED = MakeHResult(0x80045001);
constexpr HRESULT SPERR_NOT_FOUND = MakeHResult(0x8004503A);
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005);

enum SPEVENTENUM { SPEI_PHRASE_START = 37, SPEI_RECOGNITION = 38, SPEI_FALSE_RECOGNITION = 43 };
constexpr ULONGLONG SPFEI(int e) { return (1ULL << e) | (1ULL << 30) | (1ULL << 33); }
enum SPEVENTLPARAMTYPE { SPET_LPARAM_IS_UNDEFINED = 0, SPET_LPARAM_IS_TOKEN, SPET_LPARAM_IS_OBJECT,
                         SPET_LPARAM_IS_POINTER, SPET_LPARAM_IS_STRING };
enum SPRECOSTATE { SPRST_INACTIVE = 0, SPRST_ACTIVE = 1, SPRST_ACTIVE_ALWAYS = 2, SPRST_INACTIVE_WITH_PURGE = 3 };
enum SPRULESTATE { SPRS_INACTIVE = 0, SPRS_ACTIVE = 1, SPRS_ACTIVE_WITH_AUTO_PAUSE = 3 };
enum SPGRAMMARSTATE { SPGS_DISABLED = 0, SPGS_ENABLED = 1 };
enum SPCONTEXTSTATE { SPCS_DISABLED = 0, SPCS_ENABLED = 1 };
enum SPLOADOPTIONS { SPLO_STATIC = 0, SPLO_DYNAMIC = 1 };
enum SPCONFIDENCE { SP_LOW_CONFIDENCE = -1, SP_NORMAL_CONFIDENCE = 0, SP_HIGH_CONFIDENCE = 1 };
constexpr ULONG SP_GETWHOLEPHRASE = 0xFFFFFFFF;

struct SPEVENT {
  std::uint16_t eEventId = 0;
  std::uint16_t elParamType = SPET_LPARAM_IS_UNDEFINED;
  ULONG ulStreamNum = 0;
  ULONGLONG ullAudioStreamOffset = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct SPPHRASERULE {
  const char16_t* pszName = nullptr;
  signed char Confidence = SP_NORMAL_CONFIDENCE;
  float SREngineConfidence = 0;
};

struct SPPHRASE {
  ULONG cbSize = sizeof(SPPHRASE);
  SPPHRASERULE Rule;
  ULONG ulCountOfElements = 0;
};

using SPNOTIFYCALLBACK = void (*)(WPARAM wParam, LPARAM lParam);

// What the recogniser reads its audio from (the IStream slots and GetFormat).
struct ISpStreamFormat : IUnknown {
  virtual HRESULT Read(void* data, ULONG size, ULONG* read) = 0;
  virtual HRESULT Write(const void* data, ULONG size, ULONG* written) = 0;
  virtual HRESULT Seek(std::int64_t move, DWORD origin, ULONGLONG* position) = 0;
  virtual HRESULT SetSize(ULONGLONG size) = 0;
  virtual HRESULT CopyTo(ISpStreamFormat* to, ULONGLONG size, ULONGLONG* read, ULONGLONG* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULONGLONG offset, ULONGLONG size, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULONGLONG offset, ULONGLONG size, DWORD type) = 0;
  virtual HRESULT Stat(void* stat, DWORD flags) = 0;
  virtual HRESULT Clone(ISpStreamFormat** out) = 0;
  // *format is allocated with CoTaskMemAlloc.
  virtual HRESULT GetFormat(GUID* formatId, SpWaveFormatEx** format) = 0;
};

struct ISpObjectToken : IUnknown {
  // *id is allocated with CoTaskMemAlloc.
  virtual HRESULT GetId(char16_t** id) = 0;
};

struct IEnumSpObjectTokens : IUnknown {
  virtual HRESULT Next(ULONG count, ISpObjectToken** tokens, ULONG* fetched) = 0;
};

struct ISpObjectTokenCategory : IUnknown {
  virtual HRESULT SetId(const char16_t* categoryId, BOOL create) = 0;
  virtual HRESULT EnumTokens(const char16_t* required, const char16_t* optional, IEnumSpObjectTokens** out) = 0;
};

struct ISpPhrase : IUnknown {
  // *phrase is allocated with CoTaskMemAlloc.
  virtual HRESULT GetPhrase(SPPHRASE** phrase) = 0;
  // *text (display forms when replacements are asked for) is allocated with CoTaskMemAlloc.
  virtual HRESULT GetText(ULONG first, ULONG count, BOOL replacements, char16_t** text, BYTE* attributes) = 0;
};
using ISpRecoResult = ISpPhrase;

struct ISpEventSource : IUnknown {
  // The callback runs on the thread that called this, from its message loop.
  virtual HRESULT SetNotifyCallbackFunction(SPNOTIFYCALLBACK callback, WPARAM wParam, LPARAM lParam) = 0;
  virtual HRESULT SetInterest(ULONGLONG eventInterest, ULONGLONG queuedInterest) = 0;
  virtual HRESULT GetEvents(ULONG count, SPEVENT* events, ULONG* fetched) = 0;
};

struct ISpRecoGrammar : IUnknown {
  virtual HRESULT LoadCmdFromFile(const char16_t* fileName, SPLOADOPTIONS options) = 0;
  // A null name: every top-level rule.
  virtual HRESULT SetRuleState(const char16_t* name, void* reserved, SPRULESTATE state) = 0;
  virtual HRESULT SetGrammarState(SPGRAMMARSTATE state) = 0;
};

struct ISpRecoContext : ISpEventSource {
  virtual HRESULT CreateGrammar(ULONGLONG id, ISpRecoGrammar** out) = 0;
  virtual HRESULT SetContextState(SPCONTEXTSTATE state) = 0;
};

struct ISpRecognizer : IUnknown {
  virtual HRESULT SetRecognizer(ISpObjectToken* token) = 0;
  virtual HRESULT SetInput(IUnknown* input, BOOL allowFormatChanges) = 0;
  virtual HRESULT CreateRecoContext(ISpRecoContext** out) = 0;
  virtual HRESULT SetRecoState(SPRECOSTATE state) = 0;
  virtual HRESULT SetPropertyNum(const char16_t* name, LONG value) = 0;
};

// Turns the input stream's audio into 16 kHz 16-bit mono for the engine.
class SpAudioConverter {
 public:
  virtual ~SpAudioConverter() = default;
  virtual bool Convert(const std::uint8_t* data, std::size_t bytes, std::vector<std::int16_t>& out) = 0;
};
// The owner of the audio formats supplies the converters (null: no way to
// reach the engine's format); 16 kHz 16-bit mono PCM needs none.
using SpConverterMaker = std::unique_ptr<SpAudioConverter> (*)(const SpWaveFormatEx& from);
void SpSetConverterMaker(SpConverterMaker maker);

// Creation of the in-process recogniser and of the recogniser token category.
HRESULT SpCreateInprocRecognizer(ISpRecognizer** out);
HRESULT SpCreateTokenCategory(ISpObjectTokenCategory** out);
// A recogniser token from its identifier (SPERR_NOT_FOUND when unknown).
HRESULT SpGetTokenFromId(const char16_t* id, ISpObjectToken** out);

// The recogniser token category and the engine's one token.
inline constexpr char16_t SPCAT_RECOGNIZERS[] = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Recognizers";
