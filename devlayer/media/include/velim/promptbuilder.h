// CPromptBuilder: turns a value written as text into the prompts that speak
// it in a language. Each language is a language file named in the profile:
// a <grammar> of rewrite rules and a <vocabulary> of word sets mapped onto
// ranges of an indexed prompt file. Languages load on first use.
#pragma once
#include <map>
#include <string>
#include <vector>

class CPrompt;

constexpr int kPatternMax = 32;
constexpr int kLabelSize = 32;
constexpr int kPhraseSize = 256;
constexpr int kPromptListMax = 320;

struct PATTERN {
  int iRangeCount = 0;
  unsigned char lo[kPatternMax] = {};
  unsigned char hi[kPatternMax] = {};
};

struct RULE {
  char label[kLabelSize] = {};
  PATTERN pattern;
  char phrase[kPhraseSize] = {};
  int line = 0;
};

struct WORDSET {
  int Lo = -1;
  int Hi = -1;
  std::string IPFID;
  int IndexOffset = 1;
  int line = 0;
};

struct LANGUAGE {
  char name[kLabelSize] = {};
  std::vector<RULE>* grammar = nullptr;
  std::map<std::string, WORDSET>* vocabulary = nullptr;
};

class CPromptBuilder {
 public:
  static bool BuildPromptList(const char* text, const char* language, int type, int subtype,
                              CPrompt* prompts, int capacity, int* total);
  static bool GetLanguageCount(int* count);
  static bool GetLanguageName(int index, char* buffer, int size, int* needed);
  static void Shutdown();

  // The steps, for the tools and tests.
  static bool MakePattern(const char* text, PATTERN* pattern);
  static bool MatchPattern(const char* value, const PATTERN& pattern);
  static bool SelectDigits(const std::string& value, const std::string& selector, std::string* out);
  static bool FindMatch(const std::string& value, const LANGUAGE& lang, const char* label,
                        std::string* phrase);
  static bool ExpandPhrase(const std::string& value, const std::string& phrase,
                           const LANGUAGE& lang, std::string* items);
  static bool BuildList(const std::string& items, const LANGUAGE& lang, int type,
                        std::vector<CPrompt>* prompts);
  static bool LoadLanguage(int index, LANGUAGE* lang);

 private:
  static bool Init();
};
