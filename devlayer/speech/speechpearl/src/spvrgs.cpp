// CSPVR's profile at open and its parameters by REGID: per-kind resources,
// attributes and result types, dynamic resources and grammars with their KTV
// parameters, local words, audio saving and the detector's parameters.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>

#include "spvr.h"
#include "velim/enum_names.h"
#include "velim/ovglobal.h"

// Fills the device's settings from the profile and lets callers read, change or trigger them by
// REGID. ReadTechProfile loads the defaults; the DoGet and DoSet hooks then map an identifier to a
// table row, a text slot or an action. Texts and KTV parameters are collected first and used
// later: setting an action identifier hands whatever texts and ktv hold at that moment to the
// engine. So the order of calls matters, with names and parameters before the load, add or learn
// that needs them. Results are read with the same resource, attribute and resultType tables.
#define GSSTORE() ErrStore("SPVRGS", __LINE__)
#define VRSTORE() ErrStore("SPVr", __LINE__)

namespace {

// A text may have at most 4095 characters, and 1536 tokens make 512 complete parameters.
constexpr size_t kKtvTextLimit = 4096;
constexpr size_t kKtvTokenLimit = 1536;

// Resource, attribute and type of the ten kinds: 3202 + 3k, + 1, + 2.
constexpr int kFirstKindId = REGID_PhilipsYesNoResource;

// The 22 identifiers of the string table: resource and attribute of each
// kind, the grammar attribute, the audio file name.
int StringRow(REGID id) {
  const int offset = id - kFirstKindId;
  // Even rows are resources and odd rows attributes, so row / 2 gives the kind back. Offset 7 is
  // the attribute of kind 2: 7 / 3 * 2 + 1 = 5. Offsets with remainder 2 are types and belong to
  // TypeKind. The row also picks the error code, 8 + row on reading and 30 + row on writing.
  if (offset >= 0 && offset < 30 && offset % 3 != 2) return offset / 3 * 2 + offset % 3;
  if (id == REGID_PhilipsGrammarAttribute) return 20;
  if (id == REGID_PhilipsAudioFilename) return 21;
  return -1;
}

// The kind of a type identifier (0-9, 10 the grammar), or -1.
int TypeKind(REGID id) {
  const int offset = id - kFirstKindId;
  // Offset 8 has remainder 2 and gives kind 8 / 3 = 2.
  if (offset >= 0 && offset < 30 && offset % 3 == 2) return offset / 3;
  return id == REGID_PhilipsGrammarType ? CSPVR::kGrammarKind : -1;
}

// The text slot of the dynamic-resource and local-word identifiers, or -1.
int TextSlot(REGID id) {
  // Relies on the identifiers of each range being consecutive. Slots 0 to 7 describe a dynamic
  // resource, and those from 8 on a local word and its category; LocalWord and the dynamic
  // resource load read them by these fixed numbers.
  if (id >= REGID_PhilipsLangResName && id <= REGID_PhilipsLanguage) return id - REGID_PhilipsLangResName;
  if (id >= REGID_PhilipsCategoryName && id <= REGID_PhilipsVariantSpelling) return 8 + id - REGID_PhilipsCategoryName;
  return -1;
}
// Slots 0 to 7 report 52 to 59 and slot 8 starts again at 87.
int TextCode(int slot) { return slot < 8 ? 52 + slot : 87 + slot - 8; }

// Text of white space alone becomes empty, which SetKtv then refuses as an empty token.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A slot that was not set holds an empty text; the engine's structures get a null pointer for it
// instead.
const char* OrNull(const char* text) { return text && *text ? text : nullptr; }

}  // namespace

// ---- the profile ----

bool CSPVR::ReadTechProfile() {
  int needed = 0;
  for (auto [id, buffer] : {std::pair{REGID_PhilipsSystemDir, systemDir}, {REGID_PhilipsParameterFile, parameterFile}}) {
    // The device's own value wins; the technology's value is asked for only if the device has none
    // or an empty one.
    if (!GetDevStr(id, buffer, kPathSize, &needed)) buffer[0] = '\0';
    if (!buffer[0] && !GetTechStr(id, buffer, kPathSize, &needed)) return false;
  }
  if (!GetTechStr(REGID_PhilipsVADParameterFile, vadParameterFile, kPathSize, &needed) ||
      !GetTechStr(REGID_PhilipsAudioFormat, audioFormat, sizeof audioFormat, &needed) || !ReadReserveResources())
    return false;
  for (int k = 0; k < 10; ++k) {
    // Kind 4, for example, has its resource at offset 12, its attribute at 13 and its type at 14.
    const REGID base = static_cast<REGID>(kFirstKindId + 3 * k);
    if (!GetTechStr(base, resource[k], kNameSize, &needed) ||
        !GetTechStr(static_cast<REGID>(base + 1), attribute[k], kNameSize, &needed) ||
        !GetTechInt(static_cast<REGID>(base + 2), &resultType[k]))
      return false;
  }
  // The grammar kind has an attribute and a type but no resource to read.
  if (!GetTechStr(REGID_PhilipsGrammarAttribute, attribute[kGrammarKind], kNameSize, &needed) ||
      !GetTechInt(REGID_PhilipsGrammarType, &resultType[kGrammarKind]) ||
      !GetTechStr(REGID_PhilipsWordspotResource, resource[kWordSpot], kNameSize, &needed) ||
      !GetTechStr(REGID_PhilipsWordspotAttribute, attribute[kWordSpot], kNameSize, &needed))
    return false;
  // Word spotting has no type setting of its own; FindAttribute looks for its attribute as a
  // String.
  resultType[kWordSpot] = SPVRRESULTTYPE_String;
  return true;
}

// Reads a list that must have at least one name. The old list is dropped before reading, so a
// failure part way leaves only the names read so far.
bool CSPVR::ReadReserveResources() {
  int count = 0;
  if (!GetTechInt(REGID_PhilipsReserveResourcesCount, &count)) return false;
  if (count < 1) return VRSTORE(), Err(89, "PhilipsReserveResources must be defined in the Velim Profile");
  reserveNames.clear();
  for (int i = 0; i < count; ++i) {
    int needed = 0;
    char probe[1];
    // Asks with no room just to learn the length; the outcome is ignored because needed is what
    // counts.
    GetTechSubStr(REGID_PhilipsReserveResources, i, REGID_PhilipsReserveResource, probe, 0, &needed);
    if (needed <= 0) return false;
    std::string name(static_cast<size_t>(needed), '\0');
    if (!GetTechSubStr(REGID_PhilipsReserveResources, i, REGID_PhilipsReserveResource, name.data(), needed, &needed))
      return false;
    // Cuts the string at its first zero, so the terminator that was read into it does not count as
    // part of the name.
    name.resize(std::strlen(name.c_str()));
    reserveNames.push_back(std::move(name));
  }
  return true;
}

// ---- KTV parameters ----

bool CSPVR::SetKtv(const char* text) {
  ktv.clear();
  const std::string all = text ? text : "";
  if (all.size() >= kKtvTextLimit) return GSSTORE(), Err(76, "String too long");
  std::vector<std::string> tokens;
  std::stringstream in(all);
  for (std::string t; tokens.size() < kKtvTokenLimit && std::getline(in, t, ';');) tokens.push_back(Trim(t));
  // getline gives no token after a final semicolon. Adding an empty one makes "a;int;5;" fail as
  // an empty token instead of passing as complete.
  if (!all.empty() && all.back() == ';' && tokens.size() < kKtvTokenLimit) tokens.push_back("");
  // Reached for empty or null text; REGID_PhilipsClearKTVParameters is the way to empty the list.
  if (tokens.empty()) return GSSTORE(), Err(78, "Could not parse KTV parameters");
  for (const std::string& t : tokens)
    if (t.empty()) return GSSTORE(), Err(77, "Empty string token");
  // Four tokens, for instance, would leave a name without type and value.
  if (tokens.size() % 3 != 0) return GSSTORE(), Err(79, "Each set of KTV parameters must be complete");
  std::vector<SpvrKtv> parsed;
  for (size_t i = 0; i < tokens.size(); i += 3) {
    SpvrKtv k;
    k.name = tokens[i];
    const std::string& type = tokens[i + 1];
    const std::string& value = tokens[i + 2];
    char rest = 0;
    if (Same(type, "string")) {
      k.type = 0;
      k.text = value;
    } else if (Same(type, "integer") || Same(type, "int")) {
      k.type = 1;
      // The extra %c catches trailing characters: "5" converts one item, "5x" two and "x" none, so
      // only the first passes.
      if (std::sscanf(value.c_str(), "%d%c", &k.number, &rest) != 1)
        return GSSTORE(), Err(83, "Could not parse integer value");
    } else if (Same(type, "real") || Same(type, "float")) {
      k.type = 2;
      if (std::sscanf(value.c_str(), "%lf%c", &k.real, &rest) != 1)
        return GSSTORE(), Err(84, "Could not parse real/float value");
    } else if (Same(type, "boolean") || Same(type, "bool")) {
      k.type = 3;
      // A boolean has no field of its own and travels in number as 1 or 0.
      if (Same(value, "true")) k.number = 1;
      else if (Same(value, "false")) k.number = 0;
      else return GSSTORE(), Err(85, "Could not parse boolean value");
    } else {
      return GSSTORE(), Err(86, "Invalid type for KTV parameter");
    }
    parsed.push_back(std::move(k));
  }
  ktv = std::move(parsed);
  return true;
}

namespace {
// The entries point into the strings of the given list, so that list must stay unchanged until the
// engine call that uses them has returned.
std::vector<DS_SP_KTV> EngineKtv(const std::vector<SpvrKtv>& list) {
  std::vector<DS_SP_KTV> out;
  for (const SpvrKtv& k : list) out.push_back({k.name.c_str(), k.type, k.text.c_str(), k.number, k.real});
  return out;
}
}  // namespace

// The whole file in one read of the size it has, with a terminating zero.
bool CSPVR::ReadGrammarFile(const char* path, std::unique_ptr<char[]>& text, size_t* size) {
  // Closes the file on each way out of the method, including the error returns.
  struct Fd {
    int fd;
    ~Fd() {
      if (fd >= 0) close(fd);
    }
  } file{open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};   // never waits on a FIFO: it has no size
  if (file.fd < 0) return GSSTORE(), Err(63, "Error opening file '%s'", path);
  struct stat st {};
  if (fstat(file.fd, &st) != 0) return GSSTORE(), Err(64, "Error getting size of file '%s'", path);
  // Also turns away a FIFO, which opens without waiting but reports no size.
  if (st.st_size <= 0) return GSSTORE(), Err(65, "File '%s' has no data", path);
  *size = static_cast<size_t>(st.st_size);
  // The extra byte holds the terminating zero, which size does not count.
  text.reset(new (std::nothrow) char[*size + 1]);
  if (!text) return GSSTORE(), Err(66, "Out of memory");
  const ssize_t got = read(file.fd, text.get(), *size);
  if (got < 0) return GSSTORE(), Err(67, "Error reading from file '%s'", path);
  // A file that shrank after its size was taken, or a read cut short, is refused rather than
  // loaded as half a grammar.
  if (static_cast<size_t>(got) != *size) return GSSTORE(), Err(68, "Error reading all data from file '%s'", path);
  text[*size] = '\0';
  return true;
}

bool CSPVR::LoadGrammarFile(const char* path) {
  std::unique_ptr<char[]> text;
  size_t size = 0;
  // A null path becomes an empty one, which fails to open and reports 63.
  if (!ReadGrammarFile(path ? path : "", text, &size)) return false;
  // The parameters set last go along with the grammar, so they must be set before the load.
  const auto list = EngineKtv(ktv);
  if (DS_SP_loadDynamicGrammarFromString(session, text.get(), static_cast<uint32_t>(size), list.data(),
                                         static_cast<uint32_t>(list.size())) != DS_SP_OK)
    return GSSTORE(), Err(69, "Error loading dynamic grammar");
  return true;
}

// Builds the word from the text slots: 0 is the resource, 8 the category and 9 to 12 the word's
// fields, with empty ones passed as null. The slots are only read, so the next call can reuse
// them. The value matters for learning alone.
bool CSPVR::LocalWord(REGID id, bool value) {
  const char* res = texts[0];
  const char* category = texts[8];
  const DS_SP_WORD word{OrNull(texts[9]), OrNull(texts[10]), OrNull(texts[11]), OrNull(texts[12])};
  switch (id) {
    case REGID_PhilipsAddLocalWord: {
      uint32_t added = 0;
      if (DS_SP_addLocalWords(session, res, category, &word, 1, &added) != DS_SP_OK)
        return GSSTORE(), Err(70, "Error adding local word");
      // The engine can report success and still have added nothing, so the count is checked as
      // well.
      if (added == 0) return GSSTORE(), Err(71, "Could not add local word");
      return true;
    }
    case REGID_PhilipsRemoveLocalWord: {
      // Removal passes the other three fields and leaves the third one null.
      const DS_SP_WORD without{word.szSpelling, word.szTag, nullptr, word.szVariantSpelling};
      if (DS_SP_removeLocalWords(session, res, category, &without, 1) != DS_SP_OK)
        return GSSTORE(), Err(72, "Error removing local word");
      return true;
    }
    case REGID_PhilipsRemoveAllLocalWords:
      // No word and a count of zero stand for the whole category.
      if (DS_SP_removeLocalWords(session, res, category, nullptr, 0) != DS_SP_OK)
        return GSSTORE(), Err(73, "Error removing all local words in category");
      return true;
    default:
      // Learning needs the resource active first. The learning flag is set only once the engine
      // has accepted the word.
      if (DS_SP_activateResource(session, res) != DS_SP_OK)
        return GSSTORE(), Err(74, "Could not activate resource %s", res);
      if (DS_SP_learnWord(session, res, category, &word, value ? 1 : 0) != DS_SP_OK)
        return GSSTORE(), Err(75, "Error learning word");
      learning = true;
      return true;
  }
}

// ---- the hooks ----

bool CSPVR::DoGetStr(REGID id, const int*, int count, char* buffer, int size, int* needed) {
  // Identifier and parameter count are checked before ClearAbortFunction, so a refused request
  // leaves the abort state alone.
  const int row = StringRow(id);
  if (row < 0) return GSSTORE(), Err(249, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(239, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  const char* value = row == 21 ? audioFilename : row == 20 ? attribute[kGrammarKind] : row % 2 ? attribute[row / 2]
                                                                                              : resource[row / 2];
  const int length = static_cast<int>(std::strlen(value)) + 1;
  // A null or short buffer still yields the needed size, terminator included: "yes" needs 4, so a
  // size of 3 fails with needed set to 4.
  if (!buffer || size < length) {
    *needed = length;
    return GSSTORE(), Err(8 + row, "Buffer too small to hold the result");
  }
  std::memcpy(buffer, value, static_cast<size_t>(length));
  *needed = length;
  return OnOperationComplete(true);
}

bool CSPVR::DoSetStr(REGID id, const int* indexes, int count, const char* value) {
  const int row = StringRow(id);
  const int slot = TextSlot(id);
  const bool action = id == REGID_PhilipsLoadDynamicGrammarFromString || id == REGID_PhilipsLoadDynamicGrammarFromFile ||
                      id == REGID_PhilipsKTVParameters || id == REGID_PhilipsDsVadqSetChannelParam;
  if (row < 0 && slot < 0 && !action) return GSSTORE(), Err(248, "'Device RegId not supported' %s", RegIdToStr(id));
  // The detector parameter takes its number as the one index, with its name as the text; the other
  // identifiers take no index.
  const int wanted = id == REGID_PhilipsDsVadqSetChannelParam ? 1 : 0;
  if (count != wanted) {
    if (wanted) return GSSTORE(), Err(248, "'Device RegId not supported' %s", RegIdToStr(id));
    return GSSTORE(), Err(238, "'Device RegId not supported' Bad nr. input params (%d)", count);
  }
  if (!ClearAbortFunction()) return false;
  const char* text = value ? value : "";
  const size_t length = std::strlen(text);
  int needed = 0;
  if (row >= 0) {
    // A text as long as the limit is refused too, since the terminator needs a place; nothing is
    // cut silently.
    if (length >= kNameSize) return GSSTORE(), Err(30 + row, "String too long");
    char* target = row == 21 ? audioFilename : row == 20 ? attribute[kGrammarKind] : row % 2 ? attribute[row / 2]
                                                                                          : resource[row / 2];
    OvCopyString(text, target, kNameSize, &needed);
  } else if (slot >= 0) {
    if (length >= kPathSize) return GSSTORE(), Err(TextCode(slot), "String too long");
    OvCopyString(text, texts[slot], kPathSize, &needed);
  } else if (id == REGID_PhilipsKTVParameters) {
    if (!SetKtv(text)) return false;
  } else if (id == REGID_PhilipsLoadDynamicGrammarFromString) {
    const auto list = EngineKtv(ktv);
    // The length leaves out the terminator, as with a grammar loaded from a file.
    if (DS_SP_loadDynamicGrammarFromString(session, text, static_cast<uint32_t>(length), list.data(),
                                           static_cast<uint32_t>(list.size())) != DS_SP_OK)
      return GSSTORE(), Err(62, "Error loading dynamic grammar");
  } else if (id == REGID_PhilipsLoadDynamicGrammarFromFile) {
    if (!LoadGrammarFile(text)) return false;
  } else {
    // The text is the parameter's name and the index its value; this acts on the detector channel
    // of this device only.
    const DS_VADQ_PARAM param{text, 1, indexes[0]};
    if (DS_VADQ_setChannelParam(detectorChannel, &param) != DS_VADQ_OK) return GSSTORE(), ApiErr(93);
    return OperationComplete(true);
  }
  return OnOperationComplete(true);
}

bool CSPVR::DoGetInt(REGID id, const int*, int count, int* value) {
  const int k = TypeKind(id);
  if (k < 0) return GSSTORE(), Err(245, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(244, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  *value = resultType[k];
  return OnOperationComplete(true);
}

bool CSPVR::DoSetInt(REGID id, const int*, int count, int value) {
  const int k = TypeKind(id);
  if (k < 0) return GSSTORE(), Err(243, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(242, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  // FindAttribute compares this number with the type of each attribute, so a type that differs
  // from what the engine returns means no result is found.
  resultType[k] = value;
  return OnOperationComplete(true);
}

bool CSPVR::DoGetBool(REGID id, const int*, int count, bool* value) {
  if (id != REGID_PhilipsAudioSave) return GSSTORE(), Err(251, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(241, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  *value = audioSave;
  return OperationComplete(true);
}

bool CSPVR::DoSetBool(REGID id, const int*, int count, bool value) {
  // The ranges rely on consecutive identifiers. What passes here without a case of its own below
  // ends in LocalWord, so a new identifier in a range needs a case.
  const bool known = id == REGID_PhilipsAudioSave || (id >= REGID_PhilipsClearDynamicResourceInfo &&
                                                      id <= REGID_PhilipsDestroyDynamicResources) ||
                     id == REGID_PhilipsClearKTVParameters ||
                     (id >= REGID_PhilipsAddLocalWord && id <= REGID_PhilipsLearnWord) ||
                     id == REGID_PhilipsHaltPromptOnUtterance || id == REGID_PhilipsHaltPrompt;
  if (!known) return GSSTORE(), Err(250, "'Device RegId not supported' %s", RegIdToStr(id));
  if (count != 0) return GSSTORE(), Err(240, "'Device RegId not supported' Bad nr. input params (%d)", count);
  if (!ClearAbortFunction()) return false;
  switch (id) {
    // Takes effect at the next StartRecognition, which opens the file; a running recognition is
    // not changed.
    case REGID_PhilipsAudioSave: audioSave = value; return OperationComplete(true);
    // Empties the local-word slots too, as they share the array with the resource texts.
    case REGID_PhilipsClearDynamicResourceInfo: std::memset(texts, 0, sizeof texts); ktv.clear(); break;
    case REGID_PhilipsLoadDynamicResource: {
      // Kept in a variable because the resource structure points at its entries during the call.
      const auto list = EngineKtv(ktv);
      const DS_SP_DYNRES res{OrNull(texts[0]), OrNull(texts[1]), OrNull(texts[2]), OrNull(texts[3]), OrNull(texts[4]),
                             OrNull(texts[5]), OrNull(texts[6]), OrNull(texts[7]), list.data(),
                             static_cast<uint32_t>(list.size())};
      if (DS_SP_loadDynamicResources(session, &res, 1) != DS_SP_OK)
        return GSSTORE(), Err(60, "Error loading dynamic resource");
      break;
    }
    case REGID_PhilipsDestroyDynamicResources:
      if (DS_SP_destroyDynamicResources(session) != DS_SP_OK)
        return GSSTORE(), Err(61, "Error destroying dynamic resources");
      break;
    case REGID_PhilipsClearKTVParameters: ktv.clear(); break;
    case REGID_PhilipsHaltPromptOnUtterance: haltPromptOnUtterance = value; break;
    case REGID_PhilipsHaltPrompt:
      // Waits until the channel has stopped, unlike the stop on speech in OnTechMsg, which does
      // not wait.
      if (dx_stopch(voiceHandle, EV_SYNC) == -1) return GSSTORE(), ApiErr(92);
      break;
    default:
      if (!LocalWord(id, value)) return false;
  }
  return OnOperationComplete(true);
}

// The macros are this source's own; others in its compiler run define theirs.
#undef GSSTORE
#undef VRSTORE
