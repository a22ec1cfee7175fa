// Tokens that the lexer hands to the parser.
#pragma once
#include <string>

namespace qelc {

enum class Tok : int {
  // Single characters are their own code (below 128); named tokens follow.
  Eof = 0,
  String = 256,
  Integer,
  Identifier,
  ObjectIdentifier,
  Other,  // a character outside ASCII
  AddEq, SubEq, MulEq, DivEq, ModEq,
  PlusPlus, MinusMinus,
  Ge, Le, Ne,
  Ass,
  // Keywords.
  And, Break, Case, Const, Continue, Dec, Default, Do, DoEvent, Else, Eq,
  End, EndDec, EndFor, EndFunc, EndIf, EndISwitch, EndOnHangup, EndProgram,
  EndSwitch, EndWhile, For, Func, Goto, ICase, IDefault, If, ISwitch, Jump,
  Label, Not, Object, OnError, OnSignal, Or, Program, Restart, Return, Rll,
  Stop, StrEq, StrNeq, Switch, TypeLib, Until, Var, WaitEvent, While,
};

constexpr Tok charTok(char c) { return static_cast<Tok>(static_cast<unsigned char>(c)); }

struct Token {
  Tok kind = Tok::Eof;
  std::string name;     // identifier or integer text (ASCII)
  std::u16string text;  // string value (also a constant's value)
  int line = 0;         // line on which the token began
};


}  // namespace qelc
