// One line of a phrase test file: the value, then options G<gender>,
// L<language> and T<type>, one letter in either case and its argument.
// The value is split off at a blank or tab, the options at blanks only.
#pragma once

#include <string>

struct PhraseTest {
  std::string value;
  std::string language;  // empty: the builder's first language
  int gender = 0;
  int type = 1;
};

enum class TestLineKind { Empty, Comment, Test, NoValue, BadToken };

// *badToken names the token for BadToken.
TestLineKind ParseTestLine(const std::string& line, PhraseTest* test, std::string* badToken);
