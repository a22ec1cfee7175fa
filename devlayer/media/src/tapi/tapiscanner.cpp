// CTapiScanner: lines, their capabilities and wave ids into the profile.
#include "tapiscanner.h"

#include <cstring>
#include <string>

#include "tapibinding.h"
#include "velim/errors.h"
#include "velim/profile.h"

namespace {

#define SCANSTORE() ErrStore("TapiScanner", __LINE__)

// This and the next constant are the highest and lowest versions offered for each line. The agreed
// one lands in m_dwApiVersion and is used for that line's later calls.
constexpr uint32_t kScanApiVersion = 0x20002;
constexpr uint32_t kLowApiVersion = 0x10000;
constexpr uint32_t kBufferSize = 4096;

// lineInitializeEx is given a callback, but the scan has no use for messages: it works from the
// direct results of its calls and shuts the library down before it returns.
void NoCallBack(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {}

// A record of the library with its variable part, in one aligned buffer.
template <class T>
struct VarRecord {
  // The buffer is zeroed and dwTotalSize is set before the library sees it, because the library
  // reads that field to learn how much room it has. The alignment lets the bytes be read as a T.
  alignas(8) unsigned char bytes[kBufferSize] = {};
  VarRecord() { Get()->dwTotalSize = kBufferSize; }
  T* Get() { return reinterpret_cast<T*>(bytes); }
};

// A text of the capabilities' variable part; empty when absent or outside.
std::string CapsText(const LINEDEVCAPS& caps, uint32_t size, uint32_t offset) {
  // The offset is checked first so that the subtraction cannot wrap below zero. With a total of
  // 4096 and an offset of 4000, 96 bytes remain: a size of 96 is accepted, a size of 100 gives an
  // empty text.
  if (size == 0 || offset > caps.dwTotalSize || size > caps.dwTotalSize - offset) return {};
  const char* p = reinterpret_cast<const char*>(&caps) + offset;
  // Stops at the first zero byte, or at 'size' when the text has no terminator.
  return std::string(p, strnlen(p, size));
}

// The ids of one device class: 'count' 32-bit ids in binary form, or absent.
bool AskIds(HLINE line, const char* cls, int count, bool* present, uint32_t* ids) {
  VarRecord<VARSTRING> rec;
  *present = false;
  // A missing function or a failed call means that the line lacks this class, not that the scan
  // has failed: the result is true with *present false, so GetWaveIds can try the next class. Only
  // a malformed answer returns false.
  if (!Tapi().getId || Tapi().getId(line, 0, 0, LINECALLSELECT_LINE, rec.Get(), cls) != 0) return true;
  const VARSTRING& v = *rec.Get();
  const uint32_t expected = static_cast<uint32_t>(count) * sizeof(uint32_t);
  // The answer must have the exact size: two ids make 8 bytes, so the offset may be at most 4088
  // in the 4096-byte buffer. This keeps the memcpy below inside the record.
  if (v.dwStringFormat != STRINGFORMAT_BINARY || v.dwStringSize != expected ||
      v.dwStringOffset > kBufferSize - expected)
    return SCANSTORE(), Err_(5, "'API error' TAPI lineGetID(%s) Format=%ld StringSize=%ld", cls,
                             static_cast<long>(v.dwStringFormat), static_cast<long>(v.dwStringSize));
  std::memcpy(ids, rec.bytes + v.dwStringOffset, expected);
  *present = true;
  return true;
}

}  // namespace

RESTYPE CTapiScanner::GetResType() { return m_bTrunks ? RESTYPE_Trunk : RESTYPE_Media; }
TECHTYPE CTapiScanner::GetTechType() { return m_bTrunks ? TECHTYPE_TapiTrunk : TECHTYPE_TapiMedia; }

// Initialises the library, scans the lines in order and shuts the library down whether or not a
// line failed. The first failing line ends the scan, and *devCount then stays 0 although earlier
// lines may already have written keys. No lines at all is a success with a count of 0.
bool CTapiScanner::DoScan(int first, int* devCount) {
  *devCount = 0;
  LINEINITIALIZEEXPARAMS params{sizeof params, 0, 0, LINEINITIALIZEEXOPTION_USEHIDDENWINDOW, 0, 0};
  uint32_t lines = 0, version = kScanApiVersion;
  int32_t r = Tapi().initializeEx ? Tapi().initializeEx(&m_hLineApp, nullptr, &NoCallBack, kTapiAppName, &lines,
                                                        &version, &params)
                                  : kTapiMissing;
  if (r != 0) return SCANSTORE(), Err_(1, "'API error' TAPI lineInitializeEx=0x%lx", static_cast<unsigned long>(r));
  bool ok = true;
  int waveLines = 0, written = 0;
  for (uint32_t i = 0; ok && i < lines; ++i) ok = ScanDev(first, i, &waveLines, &written);
  if (Tapi().shutdown) Tapi().shutdown(m_hLineApp);
  m_hLineApp = 0;
  if (!ok) return false;
  *devCount = written;
  return true;
}

// Works out both the trunk and the media index whichever scanner is running, so that each side can
// name the other in its fixed listen. The two sides match only if both scanners are given the same
// 'first' and see the same lines.
bool CTapiScanner::ScanDev(int first, uint32_t line, int* waveLines, int* written) {
  LINEEXTENSIONID ext{};
  int32_t r = Tapi().negotiate ? Tapi().negotiate(m_hLineApp, line, kLowApiVersion, kScanApiVersion,
                                                  &m_dwApiVersion, &ext)
                               : kTapiMissing;
  if (r != 0)
    return SCANSTORE(), Err_(2, "'API error' TAPI lineNegotiateAPIVersion=0x%lx", static_cast<unsigned long>(r));
  VarRecord<LINEDEVCAPS> caps;
  r = Tapi().getDevCaps ? Tapi().getDevCaps(m_hLineApp, line, m_dwApiVersion, 0, caps.Get()) : kTapiMissing;
  if (r != 0) return SCANSTORE(), Err_(3, "'API error' TAPI lineGetDevCaps=0x%lx", static_cast<unsigned long>(r));
  bool wave = false;
  uint32_t in = 0, out = 0;
  if (!GetWaveIds(line, &wave, &in, &out)) return false;
  const int trunk = first + static_cast<int>(line);
  const int media = first + *waveLines;
  if (wave) ++*waveLines;
  if (m_bTrunks) {
    // A trunk is counted and written even without wave audio; only the wave ids and the listen are
    // then left out.
    ++*written;
    if (!CommonKeys(TECHTYPE_TapiTrunk, trunk, line, *caps.Get())) return false;
    return !wave || (MediaKeys(TECHTYPE_TapiTrunk, trunk, in, out) &&
                     SetFixedListen(*m_pProfile, TECHTYPE_TapiTrunk, trunk, TECHTYPE_TapiMedia, media));
  }
  if (!wave) return true;
  ++*written;
  return CommonKeys(TECHTYPE_TapiMedia, media, line, *caps.Get()) &&
         MediaKeys(TECHTYPE_TapiMedia, media, in, out) &&
         SetFixedListen(*m_pProfile, TECHTYPE_TapiMedia, media, TECHTYPE_TapiTrunk, trunk);
}

// Tries the device classes in turn: "wave/in/out" gives two ids, input first; "wave" gives one id
// used for both directions; last come separate "wave/out" and "wave/in" ids. A malformed answer at
// any step ends the search with an error.
bool CTapiScanner::GetWaveIds(uint32_t line, bool* found, uint32_t* in, uint32_t* out) {
  *found = false;
  HLINE hLine = 0;
  // lineGetID is asked through an open line handle, so the line is opened briefly, with monitor
  // privilege only, which does not make the scan an owner of calls.
  int32_t r = Tapi().open ? Tapi().open(m_hLineApp, line, &hLine, m_dwApiVersion, 0, 0, LINECALLPRIVILEGE_MONITOR,
                                        0, nullptr)
                          : kTapiMissing;
  if (r != 0)
    return SCANSTORE(), Err_(4, "'API error' TAPI lineOpen(%ld)=0x%lx", static_cast<long>(line),
                             static_cast<unsigned long>(r));
  uint32_t ids[2] = {};
  bool present = false, ok = AskIds(hLine, "wave/in/out", 2, &present, ids);
  if (ok && present) {
    *in = ids[0], *out = ids[1];
  } else if (ok && (ok = AskIds(hLine, "wave", 1, &present, ids)) && present) {
    *in = *out = ids[0];
  } else if (ok) {
    bool hasOut = false, hasIn = false;
    ok = AskIds(hLine, "wave/out", 1, &hasOut, out) && AskIds(hLine, "wave/in", 1, &hasIn, in);
    // Both directions are required: a line with only an input or only an output counts as having
    // no wave audio.
    present = hasOut && hasIn;
  }
  // Closed before the outcome is judged, so a failed id query does not leave the line open.
  if (Tapi().close) Tapi().close(hLine);
  *found = ok && present;
  return ok;
}

bool CTapiScanner::CommonKeys(TECHTYPE tech, int index, uint32_t line, const LINEDEVCAPS& caps) {
  CTechProfile& p = *m_pProfile;
  std::string name = CapsText(caps, caps.dwLineNameSize, caps.dwLineNameOffset);
  if (name.empty()) name = "TapiID" + std::to_string(line);
  const std::string provider = CapsText(caps, caps.dwProviderInfoSize, caps.dwProviderInfoOffset);
  return p.SetDevInt(tech, index, REGID_TAPILineDeviceId, static_cast<int>(line)) &&
         p.SetDevInt(tech, index, REGID_TAPIMediaModes, static_cast<int>(caps.dwMediaModes)) &&
         p.SetDevStr(tech, index, REGID_Description, name.c_str()) &&
         (provider.empty() || p.SetDevStr(tech, index, REGID_TAPIProviderName, provider.c_str()));
}

bool CTapiScanner::MediaKeys(TECHTYPE tech, int index, uint32_t in, uint32_t out) {
  return m_pProfile->SetDevInt(tech, index, REGID_WaveInId, static_cast<int>(in)) &&
         m_pProfile->SetDevInt(tech, index, REGID_WaveOutId, static_cast<int>(out));
}
