// Turns the input characters into tokens: strings with their escapes,
// numbers, names, operators; runs include commands, the $ commands of
// conditional compilation and the nesting check of block keywords.
#pragma once
#include "diagnostics.h"
#include "keywords.h"
#include "source_input.h"
#include "token.h"

#include <string>
#include <vector>

namespace qelc {

class ConstantLookup {
 public:
  virtual ~ConstantLookup() = default;
  // The constant's value, or nullptr when the name is no visible constant.
  virtual const std::u16string* constantValue(const std::string& name) = 0;
  // Whether the name is a declared ActiveX object.
  virtual bool isObject(const std::string& name) const = 0;
};

class Lexer {
 public:
  static constexpr size_t kMaxText = 65535;
  static constexpr int kMaxNesting = 32;

  Lexer(SourceInput& input, Diagnostics& diag, ConstantLookup& constants)
      : in_(input), diag_(diag), constants_(constants) {}

  void setIncludeDirs(std::vector<std::string> dirs) { includeDirs_ = std::move(dirs); }
  void setVerbose(int level) { verbose_ = level; }

  // Next token for the parser, with the $ commands already applied.
  void next(Token& t);

  // Line and file at which the latest token began (for line marks).
  int tokenLine() const { return tokenLine_; }

  // Applies escapes of a raw string text (exposed for tests).
  static std::u16string applyEscapes(const std::u16string& raw);

 private:
  enum class Raw { Token, Include, End };
  struct Block {
    Tok opener;
    std::string file;
    int line;
  };

  Raw scan(Token& t);
  void rawToken(Token& t);
  bool skipBlanks();
  void scanString(Token& t);
  void scanNumber(Token& t, int first);
  Raw scanName(Token& t, int first);
  Tok twoChar(int second, Tok ifSecond, Tok otherwise);
  void include();
  bool openInclude(const std::string& path);
  void dollarCommand();
  bool dollarCondition(bool& taken);
  void nesting(Tok keyword, BlockKind kind);
  void setSkipping() { skipping_ = depthD_ != takenA_; }

  SourceInput& in_;
  Diagnostics& diag_;
  ConstantLookup& constants_;
  std::vector<std::string> includeDirs_;
  int verbose_ = 0;
  int tokenLine_ = 0;
  bool ended_ = false;
  bool inDollar_ = false;
  bool skipping_ = false;
  int depthD_ = 0;
  int takenA_ = 0;
  std::vector<Block> blocks_;
  std::u16string raw_;
};

}  // namespace qelc
