/*
 * Splits one line of a test file into its value and options. ParseTestLine() sorts out empty and
 * comment lines, takes the value with Token(), then reads option tokens until none is left or one
 * is unknown.
 */
#include "testline.h"

#include <cstdlib>

namespace {

constexpr std::size_t kMaxValue = 127;
constexpr std::size_t kMaxLanguageChars = 127;

// The next token at *at, skipping the separators first.
std::string Token(const std::string& s, std::size_t* at, const char* separators) {
  std::size_t start = s.find_first_not_of(separators, *at);
  if (start == std::string::npos) {
    *at = s.size();
    return {};
  }
  std::size_t end = s.find_first_of(separators, start);
  if (end == std::string::npos) end = s.size();
  *at = end;
  return s.substr(start, end - start);
}

}  // namespace

TestLineKind ParseTestLine(const std::string& raw, PhraseTest* test, std::string* badToken) {
  std::string line = raw.substr(0, raw.find_first_of("\r\n"));
  if (line.empty()) return TestLineKind::Empty;
  if (line[0] == '\'') return TestLineKind::Comment;
  *test = PhraseTest{};
  std::size_t at = 0;
  test->value = Token(line, &at, " \t");
  // A line of blanks alone ends up here, while one without characters is Empty.
  if (test->value.empty()) return TestLineKind::NoValue;
  if (test->value.size() > kMaxValue) test->value.resize(kMaxValue);
  // Without this step a tab would open the first option and make it an unknown token.
  if (at < line.size()) ++at;  // the separator that ended the value, blank or tab
  // Tabs stay inside a token. For 42, tab, G1, tab, T2 the one token is G1, tab, T2: atoi() reads
  // 1 and stops at the tab, so T2 has no effect.
  for (std::string token; !(token = Token(line, &at, " ")).empty();) {
    // A token has at least one character, so substr(1) is valid. A bare letter gives an empty
    // argument, which atoi() reads as 0.
    const std::string arg = token.substr(1);
    switch (token[0]) {
      case 'G': case 'g': test->gender = std::atoi(arg.c_str()); break;
      case 'T': case 't': test->type = std::atoi(arg.c_str()); break;
      case 'L': case 'l': test->language = arg.substr(0, kMaxLanguageChars); break;
      default:
        *badToken = token;
        return TestLineKind::BadToken;
    }
  }
  return TestLineKind::Test;
}
