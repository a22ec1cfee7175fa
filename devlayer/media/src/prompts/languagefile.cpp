// CPromptBuilder: reading a language file's grammar and vocabulary.
#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include "velim/errors.h"
#include "velim/filestream.h"
#include "velim/profile.h"
#include "velim/promptbuilder.h"
#include "velim/regid.h"
#include "velim/textfile.h"

// Reads one language file into a list of grammar rules and a map of word sets. LoadLanguage opens
// the file, then ReadGrammar and ReadVocabulary each find their own opening tag and parse line by
// line up to the closing one. Both searches start at the top of the file, so the two sections may
// stand in either order. The results are held locally and handed to the caller's LANGUAGE only
// when everything has succeeded.
#define PBSTORE() ErrStore("promptbu", __LINE__)

namespace {

constexpr int kLineMax = 256;

// Newlines are cut at the end only, blanks and tabs at both ends: "\t abc \n" gives "abc".
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\n") - b + 1);
}

// The longest accepted line has 255 characters. tooLong is the error number, so that the stored
// error tells which reading step met the line.
bool Line(const CTextFile& f, int i, std::string* out, int tooLong) {
  const char* text = nullptr;
  if (!f.GetLinePtr(i, &text)) return false;
  if (std::strlen(text) >= size_t(kLineMax))
    return PBSTORE(), Err_(tooLong, "Language file line too long. Max=%d", kLineMax);
  *out = text;
  return true;
}

// The line after the first whose trimmed text is the tag.
bool FindTag(const CTextFile& f, int count, const char* tag, int* next) {
  for (int i = 0; i < count; ++i) {
    std::string l;
    if (!Line(f, i, &l, 18)) return false;
    // *next can equal count when the tag is on the last line; the caller's loop then does not run
    // and it reports the end of the file.
    if (strcasecmp(Trim(l).c_str(), tag) == 0) return *next = i + 1, true;
  }
  return PBSTORE(), Err_(20, "Bad language file format %s tag not found", tag);
}

// A rule is "label,pattern,phrase". Without a first comma the whole line is taken as the label,
// the pattern is empty and the rule is refused. A missing phrase is allowed and stays empty.
bool ReadRule(const std::string& line, int lineNo, RULE* r) {
  const size_t c1 = line.find(',');
  const std::string label = Trim(line.substr(0, c1));
  if (label.size() >= size_t(kLabelSize))
    return PBSTORE(), Err_(23, "Bad language file format Label '%s' is longer than the maximum size of %d bytes",
                           label.c_str(), kLabelSize);
  // A comma after a backslash belongs to the pattern. In "A,\,,x" the comma at position 3 is
  // skipped and the one at 4 ends the pattern, which is "\," with phrase "x". The backslash stays
  // in, for MakePattern to remove.
  size_t c2 = c1 == std::string::npos ? std::string::npos : c1 + 1;
  while (c2 != std::string::npos && (c2 = line.find(',', c2)) != std::string::npos && line[c2 - 1] == '\\') ++c2;
  const std::string pattern =
      c1 == std::string::npos ? "" : Trim(line.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
  if (pattern.empty())
    return PBSTORE(), Err_(24, "Bad language file format Rule encountered with no pattern in line '%s'", line.c_str());
  std::string phrase;
  // The phrase ends at the next comma or at the end of the line; text after that comma is ignored.
  if (c2 != std::string::npos) phrase = Trim(line.substr(c2 + 1, line.find(',', c2 + 1) - c2 - 1));
  if (phrase.size() >= size_t(kPhraseSize))
    return PBSTORE(), Err_(25, "Phrase '%s' exceeded maximum length of %d", phrase.c_str(), kPhraseSize - 1);
  // The copies fit because both lengths were checked above, leaving room for the terminator.
  std::strcpy(r->label, label.c_str());
  std::strcpy(r->phrase, phrase.c_str());
  r->line = lineNo;
  return CPromptBuilder::MakePattern(pattern.c_str(), &r->pattern);
}

bool ReadGrammar(const CTextFile& f, int count, std::vector<RULE>* g) {
  int i = 0;
  if (!FindTag(f, count, "<grammar>", &i)) return false;
  for (; i < count; ++i) {
    std::string l;
    if (!Line(f, i, &l, 19)) return false;
    // An apostrophe in the first column marks a comment line.
    if (l.empty() || l[0] == '\'') continue;
    if (strcasecmp(Trim(l).c_str(), "</grammar>") == 0) return true;
    RULE r;
    // Line numbers in rules and word sets count from 1, while i counts from 0.
    if (!ReadRule(l, i + 1, &r)) return false;
    g->push_back(r);
  }
  return PBSTORE(), Err_(26, "Bad language file format End of file reached before </grammar> tag encountered");
}

bool ReadWordSet(const std::string& line, int lineNo, std::map<std::string, WORDSET>* v) {
  std::vector<std::string> f;
  for (size_t start = 0;;) {
    const size_t c = line.find(',', start);
    f.push_back(Trim(line.substr(start, c == std::string::npos ? std::string::npos : c - start)));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  // Error numbers indexed by the count of fields found. "a,1,9" has three fields and gives 32; a
  // line of blanks uses slot 0.
  static const int missing[] = {30, 30, 31, 32, 34};
  if (f.size() < 5 || Trim(line).empty())
    return PBSTORE(), Err_(missing[Trim(line).empty() ? 0 : f.size()],
                           "Bad language file format  Invalid format, too few commas found in line '%s'", line.c_str());
  WORDSET w;
  w.Lo = std::atoi(f[1].c_str());
  w.Hi = std::atoi(f[2].c_str());
  w.IPFID = f[3];
  w.IndexOffset = std::atoi(f[4].c_str());
  w.line = lineNo;
  // atoi gives 0 for text that is no number, so a blank or wordy index is refused here too.
  if (w.IndexOffset < 1)
    return PBSTORE(), Err_(35, "Bad language file format  Invalid IPF index (%d): IPF files are 1-based.", w.IndexOffset);
  v->emplace(f[0], w);  // a second definition keeps the first
  return true;
}

bool ReadVocabulary(const CTextFile& f, int count, std::map<std::string, WORDSET>* v) {
  int i = 0;
  if (!FindTag(f, count, "<vocabulary>", &i)) return false;
  for (; i < count; ++i) {
    std::string l;
    if (!Line(f, i, &l, 21)) return false;
    if (l.empty() || l[0] == '\'') continue;
    if (strcasecmp(l.c_str(), "</vocabulary>") == 0) return true;
    if (!ReadWordSet(l, i + 1, v)) return false;
  }
  return PBSTORE(), Err_(36, "Bad language file format End of file reached before </vocabulary> tag encountered");
}

}  // namespace

bool CPromptBuilder::LoadLanguage(int index, LANGUAGE* lang) {
  char path[kMaxFileName] = {};
  char name[kMaxFileName] = {};
  int needed = 0;
  if (!GetProfileListStr(REGID_Languages, index, REGID_LanguageFile, path, sizeof path, &needed)) return false;
  if (path[0] == '\0')
    return PBSTORE(), Err_(2, "No language file was specified for language index %d. Check the Velim Profile and try again.", index);
  CTextFile file;
  if (!file.Open(path)) return false;
  int count = 0;
  file.GetLineCount(&count);
  // Owned here until release() below, so a failed parse frees both and leaves lang untouched.
  auto grammar = std::make_unique<std::vector<RULE>>();
  auto vocabulary = std::make_unique<std::map<std::string, WORDSET>>();
  if (!ReadGrammar(file, count, grammar.get()) || !ReadVocabulary(file, count, vocabulary.get()) ||
      !GetProfileListStr(REGID_Languages, index, REGID_LanguageName, name, sizeof name, &needed))
    return false;
  if (std::strlen(name) >= size_t(kLabelSize - 1))
    return PBSTORE(), Err_(12, "Language name '%s' is longer than the maximum length of %d", name, kLabelSize - 1);
  std::strcpy(lang->name, name);
  // From here the LANGUAGE holds raw pointers that its keeper must delete, as FreeLanguage does.
  lang->grammar = grammar.release();
  lang->vocabulary = vocabulary.release();
  // A failed close is only a warning, since the data has been read by then.
  if (!file.Close()) Warn_(71, "CPromptBuilder::LoadLanguage close failed.");
  return true;
}
