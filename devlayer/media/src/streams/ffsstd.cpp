// CFFSStd: the extension's choice corrected by format keywords.
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include "velim/errors.h"
#include "velim/fileformatstrategy.h"

namespace {

// Lets format words given by the user override what the file's extension suggests. The words come
// as one string or as separate arguments, and each is looked up as a keyword or taken as a number,
// then stored in m_eOverrideType or m_Override. GetFileFormat later starts from the extension's
// choice and lays the stored overrides on top. The overrides must therefore be set before the
// format is asked for, and kAny marks a field that no word has set.
struct Keyword {
  const char* word;
  FILETYPE type;  // kAny when the word sets no file type
  CODING coding;  // kAny when the word sets no coding
  int channels;   // kAny when the word sets no channel count
};

// The enum fields need the same "not set" mark as the integer ones, so kAny is cast to each enum
// type for the comparisons.
constexpr FILETYPE kNoType = static_cast<FILETYPE>(CFFSStd::kAny);
constexpr CODING kNoCoding = static_cast<CODING>(CFFSStd::kAny);

const Keyword kKeywords[] = {
    {"vox", FILETYPE_Raw, kNoCoding, CFFSStd::kAny},   {"raw", FILETYPE_Raw, kNoCoding, CFFSStd::kAny},
    {"wav", FILETYPE_Wave, kNoCoding, CFFSStd::kAny},  {"wave", FILETYPE_Wave, kNoCoding, CFFSStd::kAny},
    {"G3", kNoType, CODING_Group3Fax, CFFSStd::kAny},  {"unc", kNoType, CODING_Unicode, CFFSStd::kAny},
    {"stereo", kNoType, kNoCoding, 2},                 {"mono", kNoType, kNoCoding, 1},
    {"linear", kNoType, CODING_Linear, CFFSStd::kAny}, {"alaw", kNoType, CODING_Alaw, CFFSStd::kAny},
    {"mulaw", kNoType, CODING_Mulaw, CFFSStd::kAny},   {"adpcm", kNoType, CODING_ADPCM, CFFSStd::kAny},
    {"ima", kNoType, CODING_IMA_ADPCM, CFFSStd::kAny}, {"gsm610", kNoType, CODING_GSM_610, CFFSStd::kAny},
    {"g726", kNoType, CODING_G726, CFFSStd::kAny},     {"726", kNoType, CODING_G726, CFFSStd::kAny},
    {"g721", kNoType, CODING_G721, CFFSStd::kAny},     {"721", kNoType, CODING_G721, CFFSStd::kAny},
    {"tsp", kNoType, CODING_TrueSpeech, CFFSStd::kAny},
};

}  // namespace

// Both setters for whole word lists call this first, so a new list replaces the earlier overrides
// instead of adding to them.
bool CFFSStd::InitData() {
  m_eOverrideType = kNoType;
  m_Override.Set(kNoCoding, kAny, kAny, kAny);
  return true;
}

bool CFFSStd::SetOverrideFromArg(const char* word) {
  for (const Keyword& k : kKeywords) {
    if (strcasecmp(k.word, word) != 0) continue;
    // A word changes only the fields its row sets, so "wav" and "mulaw" can be combined. Where two
    // words set the same field, the later one wins.
    if (k.type != kNoType) m_eOverrideType = k.type;
    if (k.coding != kNoCoding) m_Override.SetCoding(k.coding);
    if (k.channels != kAny) m_Override.SetChannelCount(k.channels);
    return true;
  }
  const long value = std::strtol(word, nullptr, 10);
  // The size of a number tells its meaning: 8000 is a sampling rate, 8 a sample width. Keywords
  // are tried first, so "726" and "721" are codings and do not become rates.
  if (value >= 100) return m_Override.SetSamplesPerSecond(value);
  if (value == 0 || value == 1 || value == 4 || value == 8 || value == 16)
    return m_Override.SetBitsPerSample(static_cast<int>(value));
  return ERRSTORE(), Err_(6, "Invalid format specifier \"%s\"", word), false;
}

bool CFFSStd::SetOverridesFromStr(const char* text) {
  InitData();
  const char* p = text;
  while (*p != '\0') {
    const size_t len = std::strcspn(p, " ,");
    if (len > static_cast<size_t>(kMaxSpecifier)) {
      ERRSTORE();
      return Err_(7, "File type/format specifier length %d is too long. Max length=%d", static_cast<int>(len),
                  kMaxSpecifier), false;
    }
    // Neighbouring separators give pieces of length 0, which are skipped: "wav, 8000" yields
    // "wav", an empty piece and "8000". Words before a refused one keep their effect.
    if (len > 0 && !SetOverrideFromArg(std::string(p, len).c_str())) return false;
    p += len;
    // Steps over one separator, but not over the terminating null, which ends the loop.
    if (*p != '\0') ++p;
  }
  return true;
}

bool CFFSStd::SetOverridesFromCmdLine(int count, const char* const* words) {
  InitData();
  for (int i = 0; i < count; ++i)
    if (!SetOverrideFromArg(words[i])) return false;
  return true;
}

bool CFFSStd::GetFileFormat(const char* name, FILETYPE* type, CDataFormat* format) {
  *type = kNoType;
  format->Set(kNoCoding, kAny, kAny, kAny);
  // With this off, an unknown extension falls back to the default row and the lookup cannot fail,
  // so its result is not tested. The setting stays on the object afterwards.
  SetErrOnUnknownExt(false);
  CFFSExt::GetFileFormat(name, type, format);
  // For "rec.vox" with the override "8000", the extension gives raw ADPCM, 4 bits, 6000 per
  // second, mono; only the rate changes, to 8000.
  if (m_eOverrideType != kNoType) *type = m_eOverrideType;
  if (m_Override.GetCoding() != kNoCoding) format->SetCoding(m_Override.GetCoding());
  if (m_Override.GetSamplesPerSecond() != kAny) format->SetSamplesPerSecond(m_Override.GetSamplesPerSecond());
  if (m_Override.GetBitsPerSample() != kAny) format->SetBitsPerSample(m_Override.GetBitsPerSample());
  if (m_Override.GetChannelCount() != kAny) format->SetChannelCount(m_Override.GetChannelCount());
  if (*type == kNoType) return ERRSTORE(), Err_(1, "Bad function argument. File type not specified"), false;
  if (format->GetCoding() == kNoCoding) return ERRSTORE(), Err_(2, "Bad function argument. Coding not specified"), false;
  if (format->GetSamplesPerSecond() == kAny)
    return ERRSTORE(), Err_(3, "Bad function argument. Samples/sec not specified"), false;
  if (format->GetBitsPerSample() == kAny)
    return ERRSTORE(), Err_(4, "Bad function argument. Bits/sample not specified"), false;
  if (format->GetChannelCount() == kAny)
    return ERRSTORE(), Err_(5, "Bad function argument. Mono/stereo not specified"), false;
  return true;
}
