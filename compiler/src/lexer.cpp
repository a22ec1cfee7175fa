/*
 * Reads characters from in_ and produces tokens in layers. scan reads one raw token, rawToken
 * replaces an include command by the tokens of the file pushed onto in_, and next applies $
 * commands and drops tokens while skipping_ is set. Because skipping comes last, include commands
 * and the nesting check also act on skipped text. Once ended_ is set, scan keeps giving Eof.
 * constants_ is asked about names that are no keywords, so a constant reaches the parser as a
 * string.
 */
#include "lexer.h"

#include "keywords.h"
#include "qelwords/language_words.h"
#include "text_util.h"

#include <cstdio>

namespace qelc {
namespace {

bool isNameChar(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool isDigit(int c) { return c >= '0' && c <= '9'; }
int hexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void Lexer::next(Token& t) {
  for (;;) {
    rawToken(t);
    if (t.kind == charTok('$')) {
      dollarCommand();
      continue;
    }
    // Eof passes even while skipping; otherwise an unclosed $if would make this loop run forever.
    if (skipping_ && t.kind != Tok::Eof) continue;
    return;
  }
}

void Lexer::rawToken(Token& t) {
  for (;;) {
    Raw r = scan(t);
    if (r == Raw::Include) {
      include();
      continue;
    }
    return;
  }
}

bool Lexer::skipBlanks() {
  for (;;) {
    int c = in_.get();
    switch (c) {
      case SourceInput::kEnd:
        if (!in_.nextInput()) {
          ended_ = true;
          return false;
        }
        break;
      case ' ': case '\t': case '\r': case '\n':
        break;
      case '#':
        do c = in_.get();
        while (c != '\n' && c != SourceInput::kEnd);
        // A comment may end with its file instead of a line break; reading then goes on in the
        // next input, if there is one.
        if (c == SourceInput::kEnd && !in_.nextInput()) {
          ended_ = true;
          return false;
        }
        break;
      default:
        in_.unget(c);
        return true;
    }
  }
}

Tok Lexer::twoChar(int second, Tok ifSecond, Tok otherwise) {
  int c = in_.get();
  if (c == second) return ifSecond;
  in_.unget(c);
  return otherwise;
}

Lexer::Raw Lexer::scan(Token& t) {
  t.kind = Tok::Eof;
  if (ended_ || !skipBlanks()) {
    t.line = tokenLine_;
    return Raw::End;
  }
  tokenLine_ = in_.line();
  t.line = tokenLine_;
  int c = in_.get();
  if (c == '"') {
    scanString(t);
    return Raw::Token;
  }
  if (isDigit(c)) {
    scanNumber(t, c);
    return Raw::Token;
  }
  if (isNameChar(c)) return scanName(t, c);
  switch (c) {
    case '>': t.kind = twoChar('=', Tok::Ge, charTok('>')); break;
    case '<': {
      int d = in_.get();
      if (d == '=') t.kind = Tok::Le;
      else if (d == '>') t.kind = Tok::Ne;
      else {
        in_.unget(d);
        t.kind = charTok('<');
      }
      break;
    }
    case ':': t.kind = twoChar(':', Tok::Ass, charTok(':')); break;
    case '+': {
      int d = in_.get();
      if (d == '+') t.kind = Tok::PlusPlus;
      else if (d == '=') t.kind = Tok::AddEq;
      else {
        in_.unget(d);
        t.kind = charTok('+');
      }
      break;
    }
    case '-': {
      int d = in_.get();
      if (d == '-') t.kind = Tok::MinusMinus;
      else if (d == '=') t.kind = Tok::SubEq;
      else {
        in_.unget(d);
        t.kind = charTok('-');
      }
      break;
    }
    case '*': t.kind = twoChar('=', Tok::MulEq, charTok('*')); break;
    case '/': t.kind = twoChar('=', Tok::DivEq, charTok('/')); break;
    case '%': t.kind = twoChar('=', Tok::ModEq, charTok('%')); break;
    // A zero character ends the whole input, not just the current file, since ended_ makes later
    // calls give Eof.
    case 0:
      ended_ = true;
      t.kind = Tok::Eof;
      return Raw::End;
    default:
      t.kind = c < 128 ? charTok(static_cast<char>(c)) : Tok::Other;
      break;
  }
  return Raw::Token;
}

void Lexer::scanString(Token& t) {
  raw_.clear();
  for (;;) {
    int c = in_.get();
    if (c == '"') break;
    if (c == SourceInput::kEnd) {
      diag_.error("E1003 Closing quote missing from string");
      ended_ = true;
      break;
    }
    if (c == '\r' || c == '\n') {
      // Reported on the line of the string, then the line end is consumed.
      in_.unget(c);
      diag_.error("E1003 Closing quote missing from string");
      in_.get();
      break;
    }
    // The quote is tested first, so 65535 characters and a closing quote pass. One more character
    // is an error: the rest up to the quote or line end is dropped and the token keeps the first
    // 65535.
    if (raw_.size() >= kMaxText) {
      diag_.error("E1004 String too long");
      while (c != '"' && c != '\r' && c != '\n' && c != SourceInput::kEnd) c = in_.get();
      if (c == SourceInput::kEnd) ended_ = true;
      break;
    }
    raw_.push_back(static_cast<char16_t>(c));
  }
  t.kind = Tok::String;
  t.text = applyEscapes(raw_);
}

std::u16string Lexer::applyEscapes(const std::u16string& raw) {
  if (raw.find(u'`') == std::u16string::npos) return raw;
  std::u16string out;
  out.reserve(raw.size());
  size_t n = raw.size();
  size_t i = 0;
  while (i < n) {
    char16_t c = raw[i];
    if (c != u'`') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= n) break;  // the string ends inside the escape
    char16_t d = raw[i + 1];
    switch (d) {
      case u'`': out.push_back(u'`'); i += 2; continue;
      case u'n': out.push_back(u'\n'); i += 2; continue;
      case u'r': out.push_back(u'\r'); i += 2; continue;
      case u't': out.push_back(u'\t'); i += 2; continue;
      case u'q': out.push_back(u'"'); i += 2; continue;
      case u'u': {
        int value = 0;
        size_t k = 0;
        while (k < 4 && i + 2 + k < n && hexValue(raw[i + 2 + k]) >= 0)
          value = value * 16 + hexValue(raw[i + 2 + k++]);
        if (k == 4) out.push_back(static_cast<char16_t>(value));
        // `u0041 moves on by 6 and gives 'A'; `u41z has two digits, moves on by 5 and gives
        // nothing.
        i += 2 + k + (k == 4 ? 0 : 1);  // a short escape also drops the first non-digit
        continue;
      }
      default: break;
    }
    // Two hex digits give one character: `41 is 4 * 16 + 1 = 65, 'A'. An unknown letter is dropped
    // with its backtick; a bad second digit drops three characters.
    int high = hexValue(d);
    if (high < 0) {
      i += 2;
      continue;
    }
    if (i + 2 >= n) break;
    int low = hexValue(raw[i + 2]);
    if (low >= 0) out.push_back(static_cast<char16_t>(high * 16 + low));
    i += 3;
  }
  return out;
}

void Lexer::scanNumber(Token& t, int first) {
  // The digits stay text in t.name; no value is computed here. Digits past the limit are still
  // consumed, so they do not start another token.
  t.kind = Tok::Integer;
  t.name.clear();
  t.name += static_cast<char>(first);
  bool tooLong = false;
  int c;
  while (isDigit(c = in_.get())) {
    if (t.name.size() < kMaxText) t.name += static_cast<char>(c);
    else tooLong = true;
  }
  in_.unget(c);
  if (tooLong || t.name.size() >= kMaxText) diag_.error("E1006 Integer too long");
}

Lexer::Raw Lexer::scanName(Token& t, int first) {
  t.name.clear();
  t.name += static_cast<char>(first);
  int c;
  while (isNameChar(c = in_.get()))
    if (t.name.size() < kMaxText) t.name += static_cast<char>(c);
  in_.unget(c);
  if (t.name.size() >= kMaxText) {
    diag_.error("E1005 Identifier too long");
    // The long name has been consumed, so the token after it takes its place.
    return scan(t);
  }
  if (t.name == qelwords::kIncludeWord) return Raw::Include;
  if (const Keyword* k = findKeyword(t.name)) {
    t.kind = k->token;
    // Block words after a $ belong to conditional compilation and must leave blocks_ alone.
    if (!inDollar_ && k->kind != BlockKind::Plain) nesting(k->token, k->kind);
    return Raw::Token;
  }
  if (const std::u16string* value = constants_.constantValue(t.name)) {
    t.kind = Tok::String;
    t.text = *value;
    return Raw::Token;
  }
  t.kind = constants_.isObject(t.name) ? Tok::ObjectIdentifier : Tok::Identifier;
  return Raw::Token;
}

void Lexer::nesting(Tok keyword, BlockKind kind) {
  if (kind == BlockKind::Opener) {
    // A function may start only outside all blocks. The loop names the open blocks from the
    // innermost outwards before the compile ends with code 1.
    if (keyword == Tok::Func && !blocks_.empty()) {
      for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b)
        diag_.error(format("E1073 %s(%d): 'func', 'event', 'onsignal' or 'onhangup', unmatched '%s'",
                           b->file.c_str(), b->line, nestingName(b->opener)));
      throw CompileStop{1};
    }
    if (static_cast<int>(blocks_.size()) >= kMaxNesting) diag_.stop("E1069 Nesting too deep");
    blocks_.push_back({keyword, in_.fileName().substr(0, 254), tokenLine_});
    return;
  }
  // stop must not return here: back() on an empty vector is undefined.
  if (blocks_.empty()) diag_.stop(format("E1070 Nesting error: unmatched '%s'", nestingName(keyword)));
  Block top = blocks_.back();
  blocks_.pop_back();
  Tok expected = openerFor(keyword);
  if (expected == Tok::Eof || top.opener == expected) return;
  // For if, while, endif the popped top is while and the block below fits, so while is the one
  // left open. When that does not fit either, the message names both candidates.
  if (!blocks_.empty() && blocks_.back().opener == expected)
    diag_.stop(format("E1071 Nesting error: %s(%d) Unmatched %s", top.file.c_str(), top.line,
                      nestingName(top.opener)));
  diag_.stop(format("E1072 Unmatched '%s', or %s(%d) Unmatched %s", nestingName(keyword),
                    top.file.c_str(), top.line, nestingName(top.opener)));
}

void Lexer::include() {
  Token name;
  if (in_.libraryText()) {  // the file name goes with the refused command
    diag_.error("E1049 Cannot use 'include' inside a .kl library file");
    scan(name);
    return;
  }
  // scan substitutes constants, so a constant's name can stand in for the quoted file name.
  Raw r = scan(name);
  if (r != Raw::Token || name.kind != Tok::String) {
    diag_.error("E1049 'include' must be followed by file name in quotes");
    return;
  }
  std::string path = toUtf8(name.text);
  // Such a path is opened as it stands, without a search of includeDirs_.
  bool direct = (path.size() > 1 && path[1] == ':') ||
                (!path.empty() && (path[0] == '.' || path[0] == '/' || path[0] == '\\'));
  if (direct) {
    if (openInclude(path)) return;
  } else {
    for (const std::string& dir : includeDirs_) {
      if (dir.size() + path.size() > 260) {
        diag_.error(format("INCDIR (%s) + filename (%s) too long", dir.c_str(), path.c_str()));
        continue;
      }
      std::string candidate = dir + "\\" + path;
      if (verbose_ >= 5) std::printf("Trying include(%s)\n", candidate.c_str());
      if (openInclude(candidate)) return;
    }
  }
  diag_.error(format("E1050 Cannot find include file '%s'", path.c_str()));
}

bool Lexer::openInclude(const std::string& path) {
  // Drive letters do not exist here: such a path is simply not found.
  if (path.size() > 1 && path[1] == ':') return false;
  SourceInput::OpenFile file;
  if (!SourceInput::openFile(hostPath(path), file)) return false;
  if (verbose_ >= 2) std::printf("push_file(%s)\n", path.c_str());
  in_.push(path, std::move(file));
  return true;
}

void Lexer::dollarCommand() {
  // Set before the first scan and kept until the condition is read, so that scanName runs no
  // nesting check.
  inDollar_ = true;
  Token cmd;
  scan(cmd);
  const Keyword* word = cmd.name.empty() ? nullptr : findKeyword(cmd.name);
  bool ok = true;
  if (!word || !word->dollarCommand) {
    ok = false;
  } else if (cmd.kind == Tok::If) {
    bool taken = false;
    ok = dollarCondition(taken);
    if (ok) {
      // depthD_ counts the open $ifs and takenA_ those being compiled, from the outermost inwards;
      // text is skipped while they differ. A $if in skipped text raises depthD_ alone, so it
      // cannot turn compiling on.
      ++depthD_;
      if (!skipping_ && taken) ++takenA_;
    }
  } else if (cmd.kind == Tok::Else) {
    // An $else without $if is ignored rather than inverting all later code.
    if (depthD_ > 0) {
      // Only the innermost $if flips. With depth 1 and taken 1, taken becomes 0; with 1 and 0 it
      // becomes 1. With 2 and 0 an outer $if is off, so nothing changes.
      if (takenA_ == depthD_) --takenA_;
      else if (depthD_ == takenA_ + 1) ++takenA_;
    }
  } else if (cmd.kind == Tok::End || cmd.kind == Tok::EndIf) {
    if (depthD_ > 0) {
      --depthD_;
      // Closing an inner $if that was off, depth 2 and taken 1, gives 1 and 1, and compiling
      // resumes. From 2 and 0 it gives 1 and 0, still skipping.
      if (takenA_ >= depthD_) takenA_ = depthD_;
    }
  }
  inDollar_ = false;
  if (!ok) diag_.error("Badly formatted $ command");
  setSkipping();
}

bool Lexer::dollarCondition(bool& taken) {
  Token t;
  scan(t);
  if (t.kind != charTok('(')) return false;
  Token x;
  scan(x);
  if (x.kind != Tok::String && x.kind != Tok::Integer && x.kind != Tok::Identifier) return false;
  // scan has already turned constants into strings, so an identifier left here is a name without a
  // value; $if (Name) thereby tests whether Name is defined.
  bool defined = x.kind != Tok::Identifier;
  std::u16string xText = x.kind == Tok::Integer ? widen(x.name) : x.text;
  scan(t);
  if (t.kind == charTok(')')) {
    taken = defined;
    return true;
  }
  if (t.kind != Tok::StrEq && t.kind != Tok::StrNeq) return false;
  Token y;
  scan(y);
  if (y.kind != Tok::String && y.kind != Tok::Integer) return false;
  std::u16string yText = y.kind == Tok::Integer ? widen(y.name) : y.text;
  // The comparison is on text, so 1 and 01 differ. An undefined name equals nothing: the equality
  // form is false, the inequality form true.
  bool same = defined && xText == yText;
  taken = t.kind == Tok::StrEq ? same : !same;
  Token close;
  scan(close);
  return close.kind == charTok(')');
}

}  // namespace qelc
