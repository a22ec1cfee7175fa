// CPromptBuilder: patterns, digit selection and phrase expansion.
#include <cstdlib>
#include <cstring>
#include "velim/errors.h"
#include "velim/prompt.h"
#include "velim/promptbuilder.h"

// Holds the steps from a value to its prompts. MakePattern compiles a rule's pattern when the
// language file is read. For a build, FindMatch picks a rule's phrase, ExpandPhrase resolves it
// into a flat item string separated by semicolons, calling itself for nested rules, and BuildList
// looks each item up in the vocabulary to get a prompt file id and index.
#define PBSTORE() ErrStore("promptbu", __LINE__)

namespace {

std::string TrimPhrase(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\n") - b + 1);
}

// One end of a range: a character, or a backslash and a character; a
// backslash with nothing after it is a blank.
unsigned char TakeChar(const char*& p) {
  if (*p == '\\') {
    ++p;
    if (*p == '\0') return ' ';
  }
  return static_cast<unsigned char>(*p++);
}

}  // namespace

// Each position becomes a range from lo to hi. "#5-2?" gives three: '0' to '9', '2' to '5' with
// the ends swapped into order, and 0 to 255 for the question mark.
bool CPromptBuilder::MakePattern(const char* text, PATTERN* pattern) {
  *pattern = PATTERN{};
  if (std::strcmp(text, "&") == 0) {
    // "&" alone fills all positions with 255 as the upper end, so it takes values of different
    // lengths up to kPatternMax.
    pattern->iRangeCount = kPatternMax;
    std::memset(pattern->hi, 255, sizeof pattern->hi);
    return true;
  }
  for (const char* p = text; *p != '\0';) {
    if (pattern->iRangeCount == kPatternMax)
      return PBSTORE(), Err_(15, "CPromptBuilder::MakePattern : The maximum number of characters that "
                                 "can be specified in a single pattern (%d) has been exceeded in pattern '%s'",
                             kPatternMax, text);
    unsigned char lo = 0, hi = 255;
    if (*p == '?') {
      ++p;
    } else if (*p == '#') {
      ++p, lo = '0', hi = '9';
    } else {
      lo = hi = TakeChar(p);
      if (*p == '-') {
        ++p;
        if (*p == '\0') return PBSTORE(), Err_(16, "CPromptBuilder::MakePattern : Pattern cannot end with a dash '-'.");
        hi = TakeChar(p);
        if (hi < lo) std::swap(lo, hi);
      }
    }
    pattern->lo[pattern->iRangeCount] = lo;
    pattern->hi[pattern->iRangeCount++] = hi;
  }
  return true;
}

bool CPromptBuilder::MatchPattern(const char* value, const PATTERN& pat) {
  while (*value == '0') ++value;
  const int n = int(std::strlen(value));
  if (n > pat.iRangeCount) return false;
  // An empty value, or one of zeros only, is decided by the first position alone: it must accept
  // anything, unless the pattern is empty.
  if (n == 0) return pat.iRangeCount == 0 || (pat.lo[0] == 0 && pat.hi[0] == 255);
  for (int k = pat.iRangeCount - 1, v = n - 1; k >= 0; --k, --v) {
    if (v < 0) {
      if (pat.lo[k] != 0 || pat.hi[k] != 255) return false;
      continue;
    }
    // Compared as unsigned, so that characters above 127 fall in the right place in a range.
    const auto c = static_cast<unsigned char>(value[v]);
    if (c < pat.lo[k] || c > pat.hi[k]) return false;
  }
  return true;
}

// Positions count from the right, starting at 1. For "1234" the selector "3+2" gives "23" and "2"
// gives "3". "&" gives the whole value.
bool CPromptBuilder::SelectDigits(const std::string& value, const std::string& selector,
                                  std::string* out) {
  if (selector == "&") return *out = value, true;
  const long len = long(value.size());
  // A position to the left of the value reads as '0', so "5+4" on "1234" gives "01".
  auto at = [&](long pos) { return pos <= len && pos >= 1 ? value[size_t(len - pos)] : '0'; };
  const size_t plus = selector.find('+');
  const long a = std::atol(selector.c_str());
  const long b = plus == std::string::npos ? a : std::atol(selector.c_str() + plus + 1);
  out->clear();
  // Runs from the higher position down. A selector that starts below its end, or that is no
  // number, selects nothing.
  for (long pos = a; pos >= b && pos >= 1; --pos) *out += at(pos);
  return true;
}

bool CPromptBuilder::FindMatch(const std::string& value, const LANGUAGE& lang, const char* label,
                               std::string* phrase) {
  const std::vector<RULE>& g = *lang.grammar;
  size_t i = 0;
  while (i < g.size() && std::strcmp(g[i].label, label) != 0) ++i;
  if (i == g.size()) return PBSTORE(), Err_(40, "Start label %s not found in grammar", label);
  // The label only fixes where the search starts. Labels of later rules are not compared, so the
  // order of rules in the file decides which one wins, and the search can run on into the next
  // label's rules.
  for (; i < g.size(); ++i)
    if (MatchPattern(value.c_str(), g[i].pattern)) return *phrase = g[i].phrase, true;
  return PBSTORE(), Err_(43, "Number %s matches no patterns", value.c_str());
}

namespace {

// "name(selector)" or "name[selector]": the name and the selector.
bool SplitRef(const std::string& e, char open, char close, std::string* name, std::string* sel,
              int noOpen, int noClose, int longName, int longSel) {
  const size_t o = e.find(open);
  if (o == std::string::npos)
    return PBSTORE(), Err_(noOpen, "Bad language file format %s has no (", e.c_str());
  *name = e.substr(0, o);
  // Error number 46 also chooses the wording: it stands for a rule label, other numbers for a word
  // set.
  if (name->size() >= size_t(kLabelSize))
    return PBSTORE(), Err_(longName, longName == 46 ?
                                      "Bad language file format Label '%s' is longer than the maximum allowed label size of %d characters" :
                                      "Bad language file format NumSet '%s' is longer than the maximum allowed label size of %d characters",
                           name->c_str(), kLabelSize - 1);
  const size_t c = e.find(close, o);
  if (c == std::string::npos)
    return PBSTORE(), Err_(noClose, "Bad language file format Phrase element %s has no closing parenthesis", e.c_str());
  *sel = e.substr(o + 1, c - o - 1);
  if (sel->size() >= size_t(kLabelSize))
    return PBSTORE(), Err_(longSel, "Bad language file format Range in '%s' is longer than the maximum allowed size of %d characters",
                           e.c_str(), kLabelSize - 1);
  return true;
}

}  // namespace

bool CPromptBuilder::ExpandPhrase(const std::string& value, const std::string& phrase,
                                  const LANGUAGE& lang, std::string* items) {
  items->clear();
  std::vector<std::string> elements;
  for (size_t start = 0;;) {
    const size_t semi = phrase.find(';', start);
    elements.push_back(phrase.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  // A phrase of "!" lets a grammar reject values on purpose; it ends the build with an error.
  if (!elements.empty() && elements[0] == "!")
    return PBSTORE(), Err_(54, "'%s' does not match any rules in the language file. Rule='!' reached.", value.c_str());
  std::string out;
  for (const std::string& raw : elements) {
    // An empty element ends the phrase: "a;;b" gives only "a", and an empty phrase gives no items.
    if (raw.empty()) break;
    const std::string e = TrimPhrase(raw);
    std::string item, name, sel, digits;
    // "%name(selector)" names another rule. The selected digits become the value for that rule,
    // and its expansion takes this element's place.
    if (!e.empty() && e[0] == '%') {
      std::string sub;
      if (!SplitRef(e, '(', ')', &name, &sel, 45, 47, 46, 48) || !SelectDigits(value, sel, &digits) ||
          !FindMatch(digits, lang, name.c_str(), &sub) || !ExpandPhrase(digits, sub, lang, &item))
        return false;
    } else if (e.find('[') != std::string::npos) {
      if (!SplitRef(e, '[', ']', &name, &sel, 45, 50, 49, 51) || !SelectDigits(value, sel, &digits))
        return false;
      // With the value "42", "digits[2]" becomes "digits 4"; BuildList splits it again at the
      // blank.
      item = name + " " + digits;
    } else {
      item = e;
    }
    if (!out.empty()) out += ';';
    out += item;
  }
  *items = out;
  return true;
}

bool CPromptBuilder::BuildList(const std::string& items, const LANGUAGE& lang, int type,
                               std::vector<CPrompt>* prompts) {
  prompts->clear();
  size_t start = 0;
  // The test includes the end of the string, so an item after the last semicolon is handled and an
  // empty string passes through harmlessly.
  while (start <= items.size()) {
    size_t semi = items.find(';', start);
    if (semi == std::string::npos) semi = items.size();
    const std::string item = items.substr(start, semi - start);
    start = semi + 1;
    if (item.empty()) continue;
    const size_t blank = item.find(' ');
    const std::string name = item.substr(0, blank);
    const std::string number = blank == std::string::npos ? "" : item.substr(blank + 1);
    // The name must match exactly, including case.
    const auto it = lang.vocabulary->find(name);
    if (it == lang.vocabulary->end())
      return PBSTORE(), Err_(66, "Bad language file format Wordset '%s' not found in vocabulary", name.c_str());
    const WORDSET& w = it->second;
    int index = w.IndexOffset;
    if (number.empty()) {
      // An item without a number needs a word set whose Lo and Hi are both -1, and it uses
      // IndexOffset as it stands.
      if (w.Lo != -1 || w.Hi != -1)
        return PBSTORE(), Err_(68, "Bad language file format Number '%s' specified to single element WordSet '%s'",
                               number.c_str(), name.c_str());
    } else {
      // For type 6 the number is the code of the first character, so 'A' is 65; otherwise the text
      // is read as decimal.
      const int n = type == 6 ? static_cast<unsigned char>(number[0]) : std::atoi(number.c_str());
      if (n < w.Lo || n > w.Hi)
        return PBSTORE(), Err_(69, "Bad language file format Number %d  does not fall within WordSet '%s's range of %d to %d",
                               n, name.c_str(), w.Lo, w.Hi);
      // Lo maps to IndexOffset: with Lo 0, Hi 9 and offset 11, number 4 gives index 15.
      index = n - w.Lo + w.IndexOffset;
    }
    if (prompts->size() == size_t(kPromptListMax))
      return PBSTORE(), Err_(65, "Bad language file format Prompt list has exceeded maximum size of %d", kPromptListMax);
    CPrompt p;
    if (!p.Set(w.IPFID.c_str(), index)) return false;
    prompts->push_back(p);
  }
  return true;
}
