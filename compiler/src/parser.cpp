/*
 * Turns the token stream into stack-machine code in a single pass: recursive-descent methods test
 * the current token, emit instructions into code_ at once and keep names in sym_. Operands are
 * emitted before the instruction that uses them, so an expression leaves one value on the stack.
 * Targets not known yet are written as placeholders and patched when the label, block end or
 * function turns up. A syntax error or too deep nesting throws Abort, which parseProgram turns
 * into false, while other errors are only reported and parsing goes on. finishCode settles the
 * indirect jumps, so it must run after parseProgram.
 */
#include "parser.h"

#include "text_util.h"

#include <cstdio>

namespace qelc {

using kx::Op;

// The 151st open level throws. The destructor does not run for a guard whose constructor threw, so
// depth_ stays raised by one; Abort ends the parse at that point anyway.
Parser::DepthGuard::DepthGuard(Parser& p) : p_(p) {
  if (++p_.depth_ > kMaxDepth) {
    p_.diag_.error("Parser stack overflow");
    throw Abort{};
  }
}

// After a match the next token has not been read yet: advance only drops the current one, and the
// following kind() fetches its successor.
bool Parser::accept(Tok t) {
  if (kind() != t) return false;
  advance();
  return true;
}

void Parser::expect(Tok t) {
  if (kind() != t) syntaxError();
  advance();
}

std::string Parser::expectIdentifier() {
  if (kind() != Tok::Identifier) syntaxError();
  // The name is copied first because the next token is read into the same tok_.
  std::string name = tok_.name;
  advance();
  return name;
}

void Parser::syntaxError() {
  diag_.error("Syntax error");
  throw Abort{};
}

// The end words are interchangeable: expectEnd takes any of them for any block. EndISwitch is not
// among them, as iswitchStatement insists on exactly that word.
bool Parser::isEnd(Tok t) {
  switch (t) {
    case Tok::End: case Tok::EndDec: case Tok::EndFor: case Tok::EndFunc: case Tok::EndIf:
    case Tok::EndOnHangup: case Tok::EndProgram: case Tok::EndSwitch: case Tok::EndWhile:
      return true;
    default:
      return false;
  }
}

// Eof is included so that statements() stops at the end of the input; the caller then fails on its
// missing end word instead of looping.
bool Parser::endsStatements(Tok t) {
  switch (t) {
    case Tok::Else: case Tok::Case: case Tok::Default: case Tok::ICase: case Tok::IDefault:
    case Tok::EndISwitch: case Tok::Until: case Tok::Eof:
      return true;
    default:
      return isEnd(t);
  }
}

void Parser::expectEnd() {
  if (!isEnd(kind())) syntaxError();
  advance();
}

// ---- program structure -------------------------------------------------

bool Parser::parseProgram() {
  // True means only that the syntax held to the end. Errors reported through diag_ without an
  // Abort do not change the result.
  try {
    if (kind() == Tok::Dec) declarationBlock();
    if (kind() != Tok::Program) syntaxError();
    sym_.defineProgram(code_.offset(), ctx_.input.fileNumber(), diag_.line());
    advance();
    statements();
    expectEnd();
    // Goto labels are checked after each body: here for the program, and again after every
    // function and signal handler.
    sym_.checkGotoLabels();
    code_.opRaw(Op::EndF);
    for (;;) {
      switch (kind()) {
        case Tok::Func: functionDefinition(); break;
        case Tok::OnSignal: signalHandler(); break;
        case Tok::Dec: declarationBlock(); break;
        case Tok::Eof: return true;
        default: syntaxError();
      }
    }
  } catch (const Abort&) {
    return false;
  }
}

void Parser::declarationBlock() {
  expect(Tok::Dec);
  while (!isEnd(kind())) declaration();
  advance();
}

void Parser::declaration() {
  switch (kind()) {
    case Tok::Var:
      advance();
      do varDeclaration();
      while (accept(charTok(',')));
      expect(';');
      return;
    case Tok::Const:
      advance();
      do {
        // Taken before the value is parsed, since constExpr reads on to the token after the
        // expression, which may be on a later line.
        Diagnostics::Place at = place();
        std::string name = expectIdentifier();
        expect('=');
        std::u16string value = constExpr();
        about(at, [&] { sym_.declareConstant(name, value); });
      } while (accept(charTok(',')));
      expect(';');
      return;
    case Tok::Rll: {
      advance();
      if (kind() != Tok::String) syntaxError();
      std::string path = toUtf8(tok_.text);
      advance();
      expect(';');
      ctx_.pluginLibraries.load(path);
      return;
    }
    case Tok::TypeLib: {
      advance();
      if (kind() != Tok::String) syntaxError();
      Diagnostics::Place at = place();
      std::string path = toUtf8(tok_.text);
      advance();
      expect(';');
      about(at, [&] { ctx_.objects.loadTypeLibrary(path); });
      return;
    }
    case Tok::Object: objectDeclaration(); return;
    default: syntaxError();
  }
}

void Parser::unsupportedDeclaration(const char* what) {
  diag_.error(format("'%s' declarations are not supported by this compiler", what));
  while (kind() != charTok(';') && kind() != Tok::Eof) advance();
  expect(';');
}

void Parser::varDeclaration() {
  // A size's expression is read up to the token after it.
  Diagnostics::Place at = place();
  std::string name = expectIdentifier();
  // An array such as a[1..5]:10 gives the bounds "1" and "5" and the size "10", all as texts. The
  // two dots arrive as separate tokens.
  if (accept(charTok('['))) {
    std::u16string lower = constExpr();
    expect('.');
    expect('.');
    std::u16string upper = constExpr();
    expect(']');
    expect(':');
    std::u16string size = constExpr();
    about(at, [&] { sym_.declareArray(name, lower, upper, size); });
    return;
  }
  expect(':');
  std::u16string size = constExpr();
  about(at, [&] { sym_.declareVariable(name, size); });
}

void Parser::functionDefinition() {
  advance();
  int eventArgs = -1;
  std::string name;
  Diagnostics::Place at = place();
  if (kind() == Tok::ObjectIdentifier) {
    eventArgs = eventHandlerHead(name);
  } else {
    if (kind() != Tok::Identifier) syntaxError();
    name = tok_.name;
  }
  if (ctx_.verbose >= 1) std::printf("func %s()\n", name.c_str());
  // A builtin name can have no calls waiting for it, because callCode looks among the builtins
  // first and never records a fixup for them.
  bool builtin = BuiltinTable::find(name) != nullptr;
  Function* called = builtin ? nullptr : sym_.findFunction(name);
  if (called && !called->defined) {
    // Each fixup is the offset of a 32-bit operand that callCode wrote as 0 for a call made before
    // the definition. All of them now get the entry point, which is the present end of the code.
    for (std::uint32_t at : called->fixups) code_.patch32(at, code_.offset());
    called->fixups.clear();
  }
  sym_.defineFunction(name, code_.offset(), ctx_.input.fileNumber(), diag_.line(), builtin);
  advance();
  expect('(');
  if (kind() != charTok(')')) {
    do sym_.addParameter(expectIdentifier());
    while (accept(charTok(',')));
  }
  expect(')');
  // Told at the name, though the parameters may have spread over lines.
  about(at, [&] {
    if (eventArgs >= 0 && static_cast<int>(sym_.current()->paramNames.size()) != eventArgs)
      diag_.error(format("Event '%s' requires %d arguments", name.substr(name.find('.') + 1).c_str(), eventArgs));
    // Must be set before the body is parsed, because returnStatement reads it to choose between
    // RetEvt and Ret.
    sym_.current()->eventArgs = eventArgs;
    sym_.endParameters();
  });
  functionBody();
  // A return is emitted even if the body already ended with one, so control cannot run past the
  // end. eventArgs is -1 for a plain function and also after a failed event head, and both get
  // Ret.
  if (eventArgs >= 0) {
    code_.op(Op::RetEvt);
    code_.u8(static_cast<unsigned>(eventArgs));
  } else {
    code_.op(Op::Ret);
  }
  sym_.endFunction();
  code_.op(Op::EndF);
  sym_.checkGotoLabels();
}

void Parser::signalHandler() {
  // With several handlers the last one parsed is the one that signalOffset() gives.
  signalOffset_ = code_.offset();
  sym_.defineSignal(code_.offset(), ctx_.input.fileNumber(), diag_.line());
  advance();
  functionBody();
  code_.op(Op::RetSig);
  sym_.endFunction();
  code_.op(Op::EndF);
  sym_.checkGotoLabels();
}

void Parser::functionBody() {
  if (kind() == Tok::Dec) declarationBlock();
  statements();
  expectEnd();
}

// ---- constant expressions ---------------------------------------------

namespace {

// Levels of the binary operators: 3 or, 4 and, 6 comparisons, 7 relations,
// 8 + -, 9 * / %, 10 &.
int binaryLevel(Tok t) {
  // A result of 0 means that the token is no binary operator, which ends the loops in constExpr
  // and binary.
  switch (t) {
    case Tok::Or: return 3;
    case Tok::And: return 4;
    case Tok::Eq: case Tok::Ne: case Tok::StrEq: case Tok::StrNeq: return 6;
    case Tok::Ge: case Tok::Le: return 7;
    case Tok::PlusPlus: case Tok::MinusMinus: return 0;
    default: break;
  }
  // Below 128 a token's value is its character, so the cast loses nothing; named tokens without a
  // level skip this switch.
  if (static_cast<int>(t) < 128) {
    switch (static_cast<char>(t)) {
      case '>': case '<': return 7;
      case '+': case '-': return 8;
      case '*': case '/': case '%': return 9;
      case '&': return 10;
      default: break;
    }
  }
  return 0;
}

// No operator has level 5, so 4 goes straight to 6. From 10 it gives 11, above every operator,
// which leaves a bare operand as the right side.
int nextLevel(int level) { return level == 4 ? 6 : level + 1; }

// Expects a binary operator other than and/or, which the callers treat separately. What is left
// for the last default is '&'.
Op binaryOp(Tok t) {
  switch (t) {
    case Tok::Eq: return Op::Eq;
    case Tok::Ne: return Op::Ne;
    case Tok::StrEq: return Op::StrEq;
    case Tok::StrNeq: return Op::StrNeq;
    case Tok::Ge: return Op::Ge;
    case Tok::Le: return Op::Le;
    default: break;
  }
  switch (static_cast<char>(t)) {
    case '>': return Op::Gt;
    case '<': return Op::Lt;
    case '+': return Op::Add;
    case '-': return Op::Sub;
    case '*': return Op::Mul;
    case '/': return Op::Div;
    case '%': return Op::Mod;
    default: return Op::Conc;
  }
}

std::u16string decimal(long long v) { return widen(std::to_string(v)); }

// Truth values of constant expressions: "1" or the empty text.
std::u16string truth(bool v) { return std::u16string(v ? 1 : 0, u'1'); }

}  // namespace

// Takes an integer, a string or a parenthesised expression; everything else fails at the '('. One
// nesting passes nine constExpr levels and this guard, ten in all, so 14 nested parentheses fit
// into the limit of 150 and a 15th does not.
std::u16string Parser::constOperand() {
  DepthGuard guard(*this);
  if (kind() == Tok::Integer) {
    std::u16string v = widen(tok_.name);
    advance();
    return v;
  }
  if (kind() == Tok::String) {
    std::u16string v = tok_.text;
    advance();
    return v;
  }
  expect('(');
  std::u16string v = constExpr();
  expect(')');
  return v;
}

// Evaluates while parsing and returns the value as text. Level 2 is the conditional, 3 to 10 are
// the binary operators and 11 is an operand. The loop groups from the left: 8 - 3 - 2 makes left
// "8", then "5", then "3".
std::u16string Parser::constExpr(int level) {
  DepthGuard guard(*this);
  if (level == 2) {
    std::u16string c = constExpr(3);
    if (!accept(charTok('?'))) return c;
    // Both arms are parsed and evaluated whatever the condition says, so a division by zero is
    // reported even in the arm that is dropped.
    std::u16string a = constExpr(2);
    expect(':');
    std::u16string b = constExpr(2);
    return textIsTrue(c) ? a : b;
  }
  if (level > 10) return constOperand();
  std::u16string left = constExpr(nextLevel(level));
  while (binaryLevel(kind()) == level) {
    Tok t = kind();
    Diagnostics::Place opAt = place();
    advance();
    std::u16string right = constExpr(nextLevel(level));
    if (t == Tok::Or || t == Tok::And) {
      bool v = t == Tok::Or ? textIsTrue(left) || textIsTrue(right)
                            : textIsTrue(left) && textIsTrue(right);
      left = truth(v);
      continue;
    }
    // Compares the texts themselves, so "01" and "1" differ here, while eq and ne further down
    // compare the numbers made from them.
    if (t == Tok::StrEq || t == Tok::StrNeq) {
      left = truth((left == right) == (t == Tok::StrEq));
      continue;
    }
    if (t == charTok('&')) {
      left += right;
      continue;
    }
    long long a = textToLong(left), b = textToLong(right);
    Op op = binaryOp(t);
    // Dividing by zero would be undefined behaviour in the compiler itself. The error is told at
    // the operator, and "0" stands in as the result so that parsing can go on.
    if ((op == Op::Div || op == Op::Mod) && b == 0) {
      about(opAt, [&] { diag_.error("Division by zero in constant expression"); });
      left.assign(1, u'0');
      continue;
    }
    long long r = 0;
    switch (op) {
      case Op::Add: r = a + b; break;
      case Op::Sub: r = a - b; break;
      case Op::Mul: r = a * b; break;
      case Op::Div: r = a / b; break;
      case Op::Mod: r = a % b; break;
      case Op::Gt: r = a > b; break;
      case Op::Lt: r = a < b; break;
      case Op::Ge: r = a >= b; break;
      case Op::Le: r = a <= b; break;
      case Op::Eq: r = a == b; break;
      default: r = a != b; break;
    }
    // Levels 6 and 7 are the comparisons and give a truth text; the arithmetic of 8 and 9 gives a
    // number. For example, 2147483647 + 1 becomes -2147483648.
    if (level <= 7) {
      left = truth(r != 0);
    } else {
      left = decimal(static_cast<std::int32_t>(static_cast<std::uint32_t>(r)));  // 32-bit wrap
    }
  }
  return left;
}

// ---- statements ----------------------------------------------------------

void Parser::statements() {
  while (!endsStatements(kind())) simpleStatement();
}

void Parser::simpleStatement() {
  DepthGuard guard(*this);
  switch (kind()) {
    // Reached when a label is the last thing in the input, since statements() itself stops at Eof.
    // syntaxError does not return, so there is no fall into the next case.
    case Tok::Eof: syntaxError();
    case Tok::If: ifStatement(); return;
    case Tok::While: whileStatement(); return;
    case Tok::Do: doStatement(); return;
    case Tok::For: forStatement(); return;
    case Tok::Switch: switchStatement(); return;
    case Tok::ISwitch: iswitchStatement(); return;
    case Tok::Break: loopJump(true); return;
    case Tok::Continue: loopJump(false); return;
    case Tok::Goto: gotoStatement(); return;
    case Tok::Jump: jumpStatement(); return;
    case Tok::Return: returnStatement(); return;
    case Tok::Label: labelStatement(); return;
    case Tok::Stop: case Tok::Restart: case Tok::DoEvent: case Tok::WaitEvent: {
      Tok t = kind();
      advance();
      expect(';');
      code_.op(t == Tok::Stop ? Op::Stop : t == Tok::Restart ? Op::Restart
               : t == Tok::DoEvent ? Op::DoEvent : Op::WaitEvent);
      return;
    }
    case Tok::ObjectIdentifier:
      objectStatement();
      return;
    case Tok::Identifier: {
      std::string name = tok_.name;
      Diagnostics::Place at = place();
      advance();
      // Only the token after the name tells a label from an expression, so the name has to be
      // consumed before the choice is made.
      if (accept(charTok(':'))) {
        Label& label = sym_.gotoLabel(name);
        // Earlier gotos are patched only if the definition was accepted; the list is emptied in
        // both cases.
        if (sym_.defineLabel(label, code_.offset()))
          for (std::uint32_t at : label.fixups) code_.patch32(at, label.offset);
        label.fixups.clear();
        // A label needs a statement after it. Directly before an end word this call ends in a
        // syntax error, and a lone ';' is enough to avoid that.
        simpleStatement();
        return;
      }
      // The name is already consumed, so it is handed to primary() through pending_, which takes
      // it as the first operand of the expression.
      pending_ = {Pending::Ident, name, std::move(at)};
      expressionStatement();
      return;
    }
    default:
      if (kind() == charTok(';')) {
        advance();
        return;
      }
      expressionStatement();
  }
}

// The Pop drops the expression's one value, so a form of expression that left none or two would
// unbalance the stack here.
void Parser::expressionStatement() {
  expr();
  expect(';');
  code_.op(Op::Pop);
}

// Does nothing unless the tested expression was itself a plain assignment. "if (a = 1)" warns, but
// "if ((a = 1))" does not, because primary() returns no place for a parenthesised expression.
void Parser::warnAssignment(const Assignment& assignment) {
  if (assignment) about(*assignment, [&] { diag_.warning("W1001 '=' gives TRUE/FALSE result; should be eq/streq?"); });
}

void Parser::ifStatement() {
  advance();
  expect('(');
  warnAssignment(expr());
  expect(')');
  code_.op(Op::JFalse);
  std::uint32_t toElse = code_.relPlaceholder();
  statements();
  if (accept(Tok::Else)) {
    code_.op(Op::Jump);
    std::uint32_t toEnd = code_.relPlaceholder();
    // The false branch starts after the Jump that closes the true branch, so the patch has to wait
    // until that Jump and its operand are written.
    code_.patchRel(toElse, code_.offset());
    statements();
    code_.patchRel(toEnd, code_.offset());
  } else {
    code_.patchRel(toElse, code_.offset());
  }
  expectEnd();
}

// Both lists work as stacks. Inner loops have removed their entries by now, so those at the back
// with the current depth belong to this loop, and the first one with a smaller depth stops the
// walk.
void Parser::closeLoop(std::uint32_t continueAt, std::uint32_t breakAt) {
  auto settle = [&](std::vector<LoopJump>& list, std::uint32_t target) {
    while (!list.empty() && list.back().depth == loopDepth_) {
      code_.patchRel(list.back().at, target);
      list.pop_back();
    }
  };
  settle(continues_, continueAt);
  settle(breaks_, breakAt);
  // Lowered last, because settle compares the entries with it.
  --loopDepth_;
}

void Parser::whileStatement() {
  advance();
  ++loopDepth_;
  std::uint32_t start = code_.jumpTarget();
  expect('(');
  warnAssignment(expr());
  expect(')');
  code_.op(Op::JFalse);
  std::uint32_t toExit = code_.relPlaceholder();
  statements();
  expectEnd();
  code_.op(Op::Jump);
  code_.relTo(start);
  // Both the failed test and 'break' land here, behind the jump back to the test.
  code_.patchRel(toExit, code_.offset());
  closeLoop(start, code_.offset());
}

void Parser::doStatement() {
  advance();
  ++loopDepth_;
  std::uint32_t start = code_.jumpTarget();
  statements();
  expect(Tok::Until);
  expect('(');
  // 'continue' goes to this test and not to the top of the body. The JFalse below goes back to the
  // start, so the loop repeats until the condition is true.
  std::uint32_t test = code_.offset();
  warnAssignment(expr());
  expect(')');
  expect(';');
  code_.op(Op::JFalse);
  code_.relTo(start);
  closeLoop(test, code_.offset());
}

// Code comes out in source order, so the step stands before the body and jumps link the parts:
// start, test, step, body. The test jumps over the step into the body, the body jumps back to the
// step, and the step to the test. A part left out pushes "1", which keeps the Pops balanced and
// makes a missing test true.
void Parser::forStatement() {
  advance();
  expect('(');
  if (kind() != charTok(';')) expr();
  else pushText(u"1");
  code_.op(Op::Pop);
  expect(';');
  ++loopDepth_;
  std::uint32_t test = code_.offset();
  if (kind() != charTok(';')) warnAssignment(expr());
  else pushText(u"1");
  expect(';');
  code_.op(Op::JFalse);
  std::uint32_t toExit = code_.relPlaceholder();
  code_.op(Op::Jump);
  std::uint32_t toBody = code_.relPlaceholder();
  std::uint32_t step = code_.offset();
  if (kind() != charTok(')')) expr();
  else pushText(u"1");
  code_.op(Op::Pop);
  code_.op(Op::Jump);
  code_.relTo(test);
  expect(')');
  code_.patchRel(toBody, code_.offset());
  statements();
  expectEnd();
  code_.op(Op::Jump);
  code_.relTo(step);
  code_.patchRel(toExit, code_.offset());
  // 'continue' runs the step before the next test.
  closeLoop(step, code_.offset());
}

void Parser::switchStatement() {
  advance();
  expect('(');
  expr();
  expect(')');
  // At least one case is required, so pendingCase holds a real placeholder when it is patched
  // after the loop.
  if (kind() != Tok::Case) syntaxError();
  std::vector<std::uint32_t> toEnd;
  std::int64_t pendingCase = -1;
  while (accept(Tok::Case)) {
    // The previous case goes on here when it does not match.
    if (pendingCase >= 0) code_.patchRel(static_cast<std::uint32_t>(pendingCase), code_.offset());
    expr();
    expect(':');
    code_.op(Op::Case);
    pendingCase = code_.relPlaceholder();
    statements();
    // Each case ends with a jump to the end, so there is no fall-through. loopDepth_ is not
    // touched, so a 'break' inside a case belongs to the enclosing loop.
    code_.op(Op::Jump);
    toEnd.push_back(code_.relPlaceholder());
  }
  code_.patchRel(static_cast<std::uint32_t>(pendingCase), code_.offset());
  // Reached only when no case matched: the jumps in toEnd land behind the default part and pass
  // over this Pop.
  code_.op(Op::Pop);
  if (accept(Tok::Default)) {
    expect(':');
    statements();
  }
  expectEnd();
  for (std::uint32_t at : toEnd) code_.patchRel(at, code_.offset());
}

void Parser::iswitchStatement() {
  advance();
  expect('(');
  Diagnostics::Place at = place();
  std::string name = expectIdentifier();
  expect(')');
  int var = about(at, [&] { return sym_.targetVariable(name); });
  code_.op(Op::ISwitch);
  code_.u16(static_cast<unsigned>(var));
  std::uint32_t table = code_.offset();
  // Reserves 17 entries of two bytes: 0 to 15 for the icase values and the last, at byte 32, for
  // the default. An entry without an icase stays 0.
  for (int k = 0; k < 17; ++k) code_.u16(0);
  if (kind() != Tok::ICase) syntaxError();
  std::vector<std::uint32_t> toEnd;
  bool defined[16] = {};
  bool caseOpen = false;
  bool haveDefault = false;
  // Ends the open case with a jump to the end. It must run before the next part's offset is taken,
  // or that part would start at the jump.
  auto closeCase = [&] {
    if (!caseOpen) return;
    code_.op(Op::Jump);
    toEnd.push_back(code_.relPlaceholder());
  };
  for (;;) {
    if (accept(Tok::ICase)) {
      if (kind() != Tok::Integer) syntaxError();
      long value = textToLong(widen(tok_.name));
      // Ten or more digits are refused by length, whatever the conversion made of them.
      bool tooBig = tok_.name.size() > 9;
      advance();
      expect(':');
      closeCase();
      caseOpen = true;
      // After each of these errors the statements are still parsed, so further errors in them are
      // found. The range test comes before defined[value], which has only 16 elements.
      if (haveDefault) {
        diag_.error("'idefault' must follow all 'icase' statements");
      } else if (tooBig || value < 0 || value > 15) {
        diag_.error(format("'icase' must be in range 0 .. %d", 15));
      } else if (defined[value]) {
        diag_.error(format("'icase' %ld already defined", value));
      } else {
        defined[value] = true;
        // The entry of icase 3 is at table + 6; the table's start is passed along with the target.
        code_.patchTable(table + 2 * static_cast<std::uint32_t>(value), table, code_.offset());
      }
      statements();
    } else if (accept(Tok::IDefault)) {
      expect(':');
      if (haveDefault) {
        diag_.error("'idefault' already defined");
      } else {
        closeCase();
        haveDefault = true;
        code_.patchTable(table + 32, table, code_.offset());
      }
      // The default part needs no closing jump, as an icase after it is an error and the end
      // follows.
      caseOpen = false;
      statements();
    } else {
      break;
    }
  }
  expect(Tok::EndISwitch);
  // Without an idefault, the default entry leads straight to the end.
  if (!haveDefault) {
    closeCase();
    code_.patchTable(table + 32, table, code_.offset());
  }
  for (std::uint32_t at : toEnd) code_.patchRel(at, code_.offset());
}

void Parser::loopJump(bool isBreak) {
  Diagnostics::Place at = place();
  advance();
  expect(';');
  // Outside a loop no jump is recorded, since no closeLoop would ever patch it.
  if (loopDepth_ == 0) {
    about(at, [&] { diag_.error(isBreak ? "E1037 'break' outside of loop" : "E1038 'continue' outside of loop"); });
    return;
  }
  code_.op(Op::Jump);
  (isBreak ? breaks_ : continues_).push_back({code_.relPlaceholder(), loopDepth_});
}

void Parser::gotoStatement() {
  advance();
  Diagnostics::Place at = place();
  std::string name = expectIdentifier();
  expect(';');
  code_.op(Op::JumpW);
  Label& label = sym_.gotoLabel(name);
  label.use(at);
  // A backward goto knows its offset already. A forward one leaves a 32-bit placeholder, which
  // simpleStatement patches when it meets the label.
  if (label.defined) {
    code_.u32(label.offset);
  } else {
    label.fixups.push_back(code_.offset());
    code_.u32(0xFFFFFFFFu);
  }
}

void Parser::jumpStatement() {
  Diagnostics::Place jumpAt = place();
  advance();
  if (accept(charTok(':'))) {
    // Only the first indirect jump is remembered; finishCode reports a program without jump labels
    // there.
    if (lastJumpInd_ < 0) firstJumpInd_ = jumpAt;
    expr();
    code_.op(Op::JumpInd);
    std::uint32_t at = code_.offset();
    // Until the table's place is known, the operands form a linked list through the code, each
    // holding the offset of the one before. With operands at 40, 90 and 130, the last holds 90,
    // the next 40, and the first 0xFFFFFFFF, made from the initial -1.
    code_.u32(static_cast<std::uint32_t>(lastJumpInd_));
    lastJumpInd_ = at;
    expect(';');
    code_.op(Op::Pop);
    return;
  }
  Diagnostics::Place at = place();
  std::string name = expectIdentifier();
  expect(';');
  code_.op(Op::JLabel);
  Label& label = sym_.jumpLabel(name);
  label.use(at);
  if (label.defined) {
    code_.u32(label.offset);
  } else {
    label.fixups.push_back(code_.offset());
    code_.u32(0xFFFFFFFFu);
  }
}

void Parser::returnStatement() {
  Diagnostics::Place at = place();
  advance();
  Function* f = sym_.current();
  // A bare return depends on the body it is in: RetEvt with the argument count in an event
  // handler, RetSig in a signal handler, otherwise Ret.
  if (accept(charTok(';'))) {
    if (!f) about(at, [&] { diag_.error("E1053 'return' not in function"); });
    if (f && f->eventArgs >= 0) {
      code_.op(Op::RetEvt);
      code_.u8(static_cast<unsigned>(f->eventArgs));
      return;
    }
    code_.op(f && f->isSignal ? Op::RetSig : Op::Ret);
    return;
  }
  expr();
  expect(';');
  // Fetched again because the expression may contain calls, which go through sym_ while f is held.
  f = sym_.current();
  about(at, [&] {
    if (!f) diag_.error("E1053 'return' not in function");
    else if (f->isSignal) diag_.error("E1053 Cannot return value from 'onsignal/onhangup'");
  });
  code_.op(Op::RetV);
}

void Parser::labelStatement() {
  advance();
  Diagnostics::Place at = place();
  std::string name = expectIdentifier();
  // Without a ':' this is a label's number used as a value at the start of an expression, so the
  // name goes on through pending_.
  if (!accept(charTok(':'))) {
    pending_ = {Pending::LabelRef, name, std::move(at)};
    expressionStatement();
    return;
  }
  // Jump labels can be defined only while no function has been defined; otherwise the label is
  // reported and left undefined.
  if (sym_.functionsDefined()) {
    diag_.error(format("E1055 label %s: may not define label in a func\n", name.c_str()));
  } else {
    Label& label = sym_.jumpLabel(name);
    if (sym_.defineLabel(label, code_.offset()))
      for (std::uint32_t at : label.fixups) code_.patch32(at, label.offset);
    label.fixups.clear();
  }
  simpleStatement();
}

void Parser::finishCode() {
  const std::vector<Label>& labels = sym_.jumpLabels();
  for (const Label& l : labels)
    if (!l.defined)
      about(l.firstUse, [&] { diag_.error(format("Label '%s' used in 'jump' but not defined", l.name.c_str())); });
  if (labels.size() > 32767) {
    diag_.error("Too many jump : labels used");
  } else if (!labels.empty()) {
    std::uint32_t table = code_.offset();
    code_.opRaw(Op::JumpTab);  // data after the code: no line mark
    // A 16-bit count and one 32-bit offset per label follow the opcode, so three labels take 14
    // bytes.
    code_.u16(static_cast<unsigned>(labels.size()));
    for (const Label& l : labels) code_.u32(l.offset);
    for (std::int64_t at = lastJumpInd_; at >= 0;) {
      // The link must be read before the patch, because the table's offset overwrites the same
      // four bytes.
      std::uint32_t next = code_.fetch32(static_cast<std::uint32_t>(at));
      code_.patch32(static_cast<std::uint32_t>(at), table);
      at = next == 0xFFFFFFFFu ? -1 : static_cast<std::int64_t>(next);
    }
  } else if (lastJumpInd_ >= 0) {
    about(firstJumpInd_, [&] { diag_.error("'jump :' used but no jump label defined"); });
  }
  code_.opRaw(Op::EndFile);
}

// ---- expressions -----------------------------------------------------------

Parser::Assignment Parser::expr() {
  DepthGuard guard(*this);
  return ternary();
}

Parser::Assignment Parser::ternary() {
  Assignment cond = binary(3);
  // Without a '?' the place of a plain assignment passes through, so that the caller can warn
  // about it.
  if (!accept(charTok('?'))) return cond;
  warnAssignment(cond);
  code_.op(Op::JFalse);
  std::uint32_t toElse = code_.relPlaceholder();
  expr();
  expect(':');
  code_.op(Op::Jump);
  std::uint32_t toEnd = code_.relPlaceholder();
  code_.patchRel(toElse, code_.offset());
  // The last arm is a ternary again, so a ? b : c ? d : e groups as a ? b : (c ? d : e).
  ternary();
  code_.patchRel(toEnd, code_.offset());
  return {};
}

// Precedence climbing: operators binding at least as tightly as minLevel;
// every binary operator groups from the left.
Parser::Assignment Parser::binary(int minLevel) {
  // In a - b * c the right side of '-' is binary(9), which takes b * c first, so Mul comes out
  // before Sub. In a - b - c the same call stops at the second '-', which this loop then applies
  // to the first result.
  Assignment left = unary();
  for (;;) {
    Tok t = kind();
    int level = binaryLevel(t);
    if (level == 0 || level < minLevel) return left;
    advance();
    // The instruction stands between the operands and carries a jump past the right one, so the
    // right operand can be skipped at run time.
    if (t == Tok::And || t == Tok::Or) {
      warnAssignment(left);
      code_.op(t == Tok::And ? Op::And : Op::Or);
      std::uint32_t toEnd = code_.relPlaceholder();
      warnAssignment(binary(nextLevel(level)));
      code_.patchRel(toEnd, code_.offset());
    } else {
      binary(nextLevel(level));
      code_.op(binaryOp(t));
    }
    // The result of an operator is no plain assignment, even if its left operand was one.
    left.reset();
  }
}

Parser::Assignment Parser::unary() {
  DepthGuard guard(*this);
  // With a name pending, the current token comes after the first operand. In the statement "a -
  // b;" the '-' is a subtraction and must not be taken as a sign here.
  if (pending_.kind == Pending::None) {
    if (accept(Tok::Not)) {
      // Level 6 lets 'not' cover a comparison but no and/or: not a eq b means not (a eq b), while
      // not a and b means (not a) and b.
      warnAssignment(binary(6));
      code_.op(Op::Not);
      return {};
    }
    if (accept(charTok('-'))) {
      // The sign takes just one operand, so -a * b negates a before multiplying.
      unary();
      code_.op(Op::Chs);
      return {};
    }
  }
  return primary();
}

void Parser::pushText(const std::u16string& text) {
  // The length is noted for every text pushed. One that is too long only gets a warning and is
  // still emitted whole.
  sym_.noteStringLength(text.size());
  if (text.size() > static_cast<size_t>(sym_.maxStringLength()))
    diag_.warning(format("String size %zu for '%s' is greater than MaxStringLength of %d",
                         text.size(), toUtf8(text).c_str(), sym_.maxStringLength()));
  code_.op(Op::Push);
  code_.text(text);
}

Parser::Assignment Parser::primary() {
  if (pending_.kind != Pending::None) {
    Pending p = std::move(pending_);
    // Cleared before the name is used, since the parsing of its arguments or index comes back
    // through here and would take the same name again.
    pending_ = Pending{};
    if (p.kind == Pending::Ident) return identifierExpr(p.name, p.at);
    labelNumber(p.name, p.at);
    return {};
  }
  switch (kind()) {
    case Tok::Integer: {
      std::u16string text = widen(tok_.name);
      advance();
      pushText(text);
      return {};
    }
    case Tok::String: {
      std::u16string text = tok_.text;
      advance();
      pushText(text);
      return {};
    }
    case Tok::Identifier: {
      std::string name = tok_.name;
      Diagnostics::Place at = place();
      advance();
      return identifierExpr(name, at);
    }
    case Tok::ObjectIdentifier:
      return objectExpr();
    case Tok::Object: {
      advance();
      if (kind() != Tok::ObjectIdentifier) syntaxError();
      pushText(decimal(ctx_.objects.find(tok_.name)->number));
      advance();
      return {};
    }
    case Tok::Label: {
      advance();
      Diagnostics::Place at = place();
      labelNumber(expectIdentifier(), at);
      return {};
    }
    case Tok::PlusPlus: case Tok::MinusMinus: {
      bool inc = kind() == Tok::PlusPlus;
      advance();
      int var = sym_.targetVariable(expectIdentifier());
      code_.varOp(inc ? Op::PreInc : Op::PreDec, inc ? Op::PreIncW : Op::PreDecW, var);
      return {};
    }
    default: break;
  }
  if (accept(charTok('('))) {
    expr();
    expect(')');
    return {};
  }
  if (accept(charTok('&'))) {
    // '&' before a name gives the variable's number as a value; as a binary operator the same
    // character joins texts.
    pushText(decimal(sym_.targetVariable(expectIdentifier())));
    return {};
  }
  if (accept(charTok('*'))) {
    NameRef ref = sym_.indirection(expectIdentifier());
    // A parameter is addressed by a one-byte index with its own instructions, a variable through
    // varOp, which is given a short and a wide opcode.
    bool param = ref.kind == NameRef::Param;
    Diagnostics::Place assignAt = place();
    if (accept(charTok('='))) {
      expr();
      if (param) {
        code_.op(Op::AssIndArg);
        code_.u8(static_cast<unsigned>(ref.index));
      } else {
        code_.varOp(Op::AssInd, Op::AssIndW, ref.index);
      }
      return assignAt;
    }
    if (param) {
      code_.op(Op::PshIndArg);
      code_.u8(static_cast<unsigned>(ref.index));
    } else {
      code_.varOp(Op::PushInd, Op::PushIndW, ref.index);
    }
    return {};
  }
  syntaxError();
}

Parser::Assignment Parser::identifierExpr(const std::string& name, const Diagnostics::Place& at) {
  // What follows the name is read before the name is looked up.
  auto variable = [&] { return about(at, [&] { return sym_.targetVariable(name); }); };
  Tok t = kind();
  if (t == charTok('(')) {
    call(name, at);
    return {};
  }
  if (t == charTok('[')) {
    advance();
    // The index is emitted first and, for an assignment, the new value after it, so the value is
    // on top of the index when ArrAss runs.
    expr();
    expect(']');
    int array = about(at, [&] { return sym_.arrayNumber(name); });
    Diagnostics::Place assignAt = place();
    if (accept(charTok('='))) {
      expr();
      code_.op(Op::ArrAss);
      code_.u8(static_cast<unsigned>(array));
      return assignAt;
    }
    code_.op(Op::PushArr);
    code_.u8(static_cast<unsigned>(array));
    return {};
  }
  if (t == charTok('=')) {
    Diagnostics::Place assignAt = place();
    advance();
    expr();
    code_.varOp(Op::Ass, Op::AssW, variable());
    return assignAt;
  }
  // The right side is evaluated before the variable is read, so if it changes that variable, the
  // changed value is the one added to. The other compound operators read the variable first.
  if (t == Tok::AddEq) {
    advance();
    expr();
    int var = variable();
    code_.varOp(Op::PushVar, Op::PushVarW, var);
    code_.op(Op::Add);
    code_.varOp(Op::Ass, Op::AssW, var);
    return {};
  }
  // Order matters for these operators, so the variable is pushed first: with x at 10, x -= 3
  // pushes 10, then 3, and stores 7.
  if (t == Tok::SubEq || t == Tok::MulEq || t == Tok::DivEq || t == Tok::ModEq) {
    int var = variable();
    code_.varOp(Op::PushVar, Op::PushVarW, var);
    advance();
    expr();
    code_.op(t == Tok::SubEq ? Op::Sub : t == Tok::MulEq ? Op::Mul : t == Tok::DivEq ? Op::Div
                                                                                      : Op::Mod);
    code_.varOp(Op::Ass, Op::AssW, var);
    return {};
  }
  if (t == Tok::PlusPlus || t == Tok::MinusMinus) {
    advance();
    int var = variable();
    bool inc = t == Tok::PlusPlus;
    code_.varOp(inc ? Op::PostInc : Op::PostDec, inc ? Op::PostIncW : Op::PostDecW, var);
    return {};
  }
  readName(name, at);
  return {};
}

void Parser::labelNumber(const std::string& name, const Diagnostics::Place& at) {
  Label& label = sym_.jumpLabel(name);
  label.use(at);
  pushText(decimal(label.number));
}

void Parser::readName(const std::string& name, const Diagnostics::Place& at) {
  NameRef ref = about(at, [&] { return sym_.readName(name); });
  switch (ref.kind) {
    case NameRef::Param:
      code_.op(Op::PushArg);
      code_.u8(static_cast<unsigned>(ref.index));
      break;
    case NameRef::Const:
      // A constant is copied into the code as its text, so it passes the length check in pushText
      // at each use.
      pushText(*ref.value);
      break;
    case NameRef::Var:
      code_.varOp(Op::PushVar, Op::PushVarW, ref.index);
      break;
  }
}

void Parser::call(const std::string& name, const Diagnostics::Place& at) {
  advance();
  int count = 0;
  if (kind() != charTok(')')) {
    // Arguments are pushed from left to right; their count goes into the call instruction.
    do {
      expr();
      ++count;
    } while (accept(charTok(',')));
  }
  expect(')');
  // The arguments may have spread over lines: the call is where its name is,
  // for its own messages and as a first call told of later.
  about(at, [&] { callCode(name, count); });
}

// Builtins win over plugin functions, and those over functions of the program. Wrong counts for
// the first two are reported, but the call is still emitted.
void Parser::callCode(const std::string& name, int count) {
  if (const BuiltinRow* row = BuiltinTable::find(name)) {
    if (count < row->lowest || count > row->highest) {
      if (row->lowest == row->highest)
        diag_.error(format("E1039 %s() needs %d args, called with %d", name.c_str(), row->lowest,
                           count));
      else
        diag_.error(format("E1039 %s() needs from %d to %d args, called with %d", name.c_str(),
                           row->lowest, row->highest, count));
    }
    // A number up to 255 fits the one-byte operand; a larger one needs the extended form with 16
    // bits.
    if (row->number <= 255) {
      code_.op(Op::Builtin);
      code_.u8(static_cast<unsigned>(count));
      code_.u8(row->number);
    } else {
      code_.op(Op::BuiltinX);
      code_.u8(static_cast<unsigned>(count));
      code_.u16(row->number);
    }
    return;
  }
  int plugin = ctx_.plugins.find(name);
  if (plugin >= 0) {
    // The row's kind is the exact number of arguments required, unless it is kVarArgs.
    int kindOfRow = ctx_.plugins.row(plugin).kind;
    if (kindOfRow != PluginTable::kVarArgs && kindOfRow != count)
      diag_.error(format("E1066 TSR library function %s() requires %d arguments", name.c_str(),
                         kindOfRow));
    pluginUsed_ = true;
    // Plugin numbers from 250 on use the wide form, although a byte could hold a few more.
    if (plugin < 250) {
      code_.op(Op::CallTsr);
      code_.u8(static_cast<unsigned>(count));
      code_.u8(static_cast<unsigned>(plugin));
    } else {
      code_.op(Op::CallTsrW);
      code_.u8(static_cast<unsigned>(count));
      code_.u16(static_cast<unsigned>(plugin));
    }
    return;
  }
  Function* f = sym_.callFunction(name, count);
  // Without an entry no call is emitted.
  if (!f) return;
  bool defined = f->defined;
  std::uint32_t target = f->offset;
  code_.op(Op::FarCall);
  code_.u8(static_cast<unsigned>(count));
  if (defined) {
    code_.u32(target);
  } else {
    // Notes where the operand stands, which is why it comes after the opcode and the count. The 0
    // is a placeholder that functionDefinition replaces once the function's offset is known.
    sym_.findFunction(name)->fixups.push_back(code_.offset());
    code_.u32(0);
  }
}

}  // namespace qelc
