// CPromptBuilder: languages of the profile and the build of a prompt list.
#include "velim/promptbuilder.h"
#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include "inikeys/ini_keys.h"
#include "velim/critsec.h"
#include "velim/errors.h"
#include "velim/filestream.h"
#include "velim/layer.h"
#include "velim/profile.h"
#include "velim/prompt.h"
#include "velim/regid.h"

// Turns a value such as a number into the list of prompts that speak it in a chosen language.
// BuildPromptList finds the language's index in the profile, has Loaded read its file on first
// use, then runs FindMatch, ExpandPhrase and BuildList in turn. Loaded languages stay in
// s_languages, indexed as in the profile, until Shutdown frees them.
#define PBSTORE() ErrStore("promptbu", __LINE__)

namespace {

CStaticCritSec s_builderLock;
std::vector<LANGUAGE>* s_languages = nullptr;
bool s_builderInitialised = false;
bool s_initResult = false;
std::mutex s_loadLock;  // one thread loads a language; the others wait for it
// -1 means the setting has not been read yet; after the first read it is kept, even across
// Shutdown.
int s_disableLeadingZeros = -1;

void FreeLanguage(LANGUAGE& l) {
  delete l.grammar;
  delete l.vocabulary;
  // Clears the pointers so that freeing the same entry twice does no harm.
  l = LANGUAGE{};
}

bool FindLanguage(const char* name, int* index) {
  *index = 0;
  // No name means language 0, without a look at the profile.
  if (name == nullptr || *name == '\0') return true;
  int count = 0;
  if (!GetProfileRootInt(REGID_LanguageCount, &count)) return false;
  for (int i = 0; i < count; ++i) {
    char n[kMaxFileName] = {};
    int needed = 0;
    if (!GetProfileListStr(REGID_Languages, i, REGID_LanguageName, n, sizeof n, &needed)) return false;
    if (strcasecmp(n, name) == 0) return *index = i, true;
  }
  return PBSTORE(), Err_(1, "Language '%s' is not defined in the Velim Profile.", name);
}

bool Loaded(int index, const LANGUAGE** lang) {
  std::lock_guard<std::mutex> lock(s_loadLock);
  if (size_t(index) >= s_languages->size()) s_languages->resize(size_t(index) + 1);
  LANGUAGE& l = (*s_languages)[size_t(index)];
  // A null grammar marks a language not yet loaded. A failed load leaves the slot as it was, so
  // the next request tries again.
  if (l.grammar == nullptr) {
    LANGUAGE fresh;
    if (!CPromptBuilder::LoadLanguage(index, &fresh)) return false;
    l = fresh;
  }
  *lang = &l;
  return true;
}

bool DisableLeadingZeros() {
  if (s_disableLeadingZeros < 0)
    s_disableLeadingZeros = ini_read(ini_key::Prompts_DisableLeadingZeros);
  return s_disableLeadingZeros != 0;
}

const ShutdownRegistration s_builderShutdown(ShutdownStep::PromptBuilder, [] { CPromptBuilder::Shutdown(); });

}  // namespace

bool CPromptBuilder::Init() {
  CCritSecLock lock(s_builderLock);
  // Later calls get the result of the first one until Shutdown clears both flags.
  if (s_builderInitialised) return s_initResult;
  s_builderInitialised = true;
  if (s_languages != nullptr)
    return s_initResult = false, PBSTORE(), Err_(5, "Internal error: CPromptBuilder::Init, m_pLanguages!=NULL");
  s_languages = new (std::nothrow) std::vector<LANGUAGE>;
  if (s_languages == nullptr) return PBSTORE(), Err_(6, "Not enough memory to allocate new vector<LANGUAGE>");
  return s_initResult = true;
}

bool CPromptBuilder::BuildPromptList(const char* text, const char* language, int type, int subtype,
                                     CPrompt* prompts, int capacity, int* total) {
  int index = 0;
  const LANGUAGE* lang = nullptr;
  if (!Init() || !FindLanguage(language, &index) || !Loaded(index, &lang)) return false;
  char label[kLabelSize];
  // The start label is built from the two numbers: type 6 and subtype 0 give "%$6$0", which must
  // be a label in the grammar.
  std::snprintf(label, sizeof label, "%%$%d$%d", type, subtype);
  std::string value = text ? text : "";
  // MatchPattern skips leading zeros. The 0x7f in front stops that, so "007" is matched as four
  // characters with its zeros kept.
  if (type == 6 && !value.empty() && value[0] == '0' && !DisableLeadingZeros()) value = "\x7f" + value;
  else DisableLeadingZeros();
  std::string phrase, items;
  std::vector<CPrompt> list;
  if (!FindMatch(value, *lang, label, &phrase) || !ExpandPhrase(value, phrase, *lang, &items) ||
      !BuildList(items, *lang, type, &list))
    return false;
  *total = int(list.size());
  // *total is the full length of the list even when capacity is smaller, so a caller can tell that
  // prompts were left out.
  for (int i = 0; i < std::min(capacity, *total); ++i) prompts[i].Copy(list[size_t(i)]);
  return true;
}

bool CPromptBuilder::GetLanguageCount(int* count) { return GetProfileRootInt(REGID_LanguageCount, count); }

bool CPromptBuilder::GetLanguageName(int index, char* buffer, int size, int* needed) {
  if (!GetProfileListStr(REGID_Languages, index, REGID_LanguageName, buffer, size, needed)) return false;
  if (*needed <= 1)
    return PBSTORE(), Err_(70, "No languange name found in Velim Profile for lanugage index %d", index);
  return true;
}

void CPromptBuilder::Shutdown() {
  CCritSecLock lock(s_builderLock);
  if (s_languages != nullptr)
    for (LANGUAGE& l : *s_languages) FreeLanguage(l);
  delete s_languages;
  s_languages = nullptr;
  s_builderInitialised = false;
  s_initResult = false;
}
