// Recursive-descent parser of the source language. Each rule calls the
// symbol tables and the code generator as soon as it is recognised, so code
// comes out in source order in one pass.
#pragma once
#include "activex_objects.h"
#include "code_buffer.h"
#include "diagnostics.h"
#include "function_tables.h"
#include "lexer.h"
#include "plugin_libraries.h"
#include "symbols.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qelc {

struct ParserContext {
  Lexer& lexer;
  SourceInput& input;
  Symbols& symbols;
  CodeBuffer& code;
  Diagnostics& diag;
  PluginTable& plugins;
  PluginLibraries& pluginLibraries;
  ActiveXObjects& objects;
  int verbose = 0;
};

class Parser {
 public:
  static constexpr int kMaxDepth = 150;

  explicit Parser(ParserContext ctx) : ctx_(ctx), lex_(ctx.lexer), sym_(ctx.symbols),
      code_(ctx.code), diag_(ctx.diag) {}

  // Parses the whole program; gives false after a syntax error.
  bool parseProgram();
  // Jump-label table, pending indirect jumps; then endfile.
  void finishCode();

  std::uint32_t signalOffset() const { return signalOffset_; }
  bool pluginUsed() const { return pluginUsed_; }

 private:
  struct Abort {};
  struct Pending {
    enum Kind { None, Ident, LabelRef } kind = None;
    std::string name;
    Diagnostics::Place at;
  };
  struct LoopJump {
    std::uint32_t at;
    int depth;
  };
  class DepthGuard {
   public:
    explicit DepthGuard(Parser& p);
    ~DepthGuard() { --p_.depth_; }
   private:
    Parser& p_;
  };

  // Tokens.
  Tok kind() {
    if (!have_) {
      lex_.next(tok_);
      have_ = true;
    }
    return tok_.kind;
  }
  void advance() { have_ = false; }
  // The place of the current token.
  Diagnostics::Place place() {
    kind();
    return {diag_.file(), tok_.line};
  }
  // 'f', whose messages are about the token that stood at 'at'.
  template <class F>
  auto about(const Diagnostics::Place& at, F f) {
    Diagnostics::At scope(diag_, at);
    return f();
  }
  bool accept(Tok t);
  void expect(Tok t);
  void expect(char c) { expect(charTok(c)); }
  std::string expectIdentifier();
  void expectEnd();
  [[noreturn]] void syntaxError();
  static bool isEnd(Tok t);
  static bool endsStatements(Tok t);

  // Program structure and declarations.
  void declarationBlock();
  void declaration();
  void varDeclaration();
  void unsupportedDeclaration(const char* what);
  void functionDefinition();
  void signalHandler();
  void functionBody();
  void objectDeclaration();
  // func X.E: the event handler's argument count, or -1 after an error.
  int eventHandlerHead(std::string& name);

  // Constant expressions.
  std::u16string constExpr(int level = 2);
  std::u16string constOperand();

  // Statements.
  void statements();
  void simpleStatement();
  void ifStatement();
  void whileStatement();
  void doStatement();
  void forStatement();
  void switchStatement();
  void iswitchStatement();
  void loopJump(bool isBreak);
  void gotoStatement();
  void jumpStatement();
  void returnStatement();
  void labelStatement();
  void expressionStatement();
  void closeLoop(std::uint32_t continueAt, std::uint32_t breakAt);

  // Expressions; each gives where its '=' stood when it was a plain
  // assignment, where W1001 is told of it.
  using Assignment = std::optional<Diagnostics::Place>;
  Assignment expr();
  Assignment ternary();
  Assignment binary(int minLevel);
  Assignment unary();
  Assignment primary();
  Assignment identifierExpr(const std::string& name, const Diagnostics::Place& at);
  void call(const std::string& name, const Diagnostics::Place& at);
  void callCode(const std::string& name, int count);
  void pushText(const std::u16string& text);
  void readName(const std::string& name, const Diagnostics::Place& at);
  // label X as a value: the jump label's number.
  void labelNumber(const std::string& name, const Diagnostics::Place& at);
  void warnAssignment(const Assignment& assignment);

  // Object member uses (the arguments are on the stack before the instruction).
  void objectStatement();
  Assignment objectExpr();
  int objectArguments();
  std::string memberName();
  void objectRead(const std::string& object, const std::string& member, int given,
                  const DeclaredObject* target);
  void objectWrite(const std::string& object, const std::string& member, int given);
  void objectInstruction(kx::Op op, const DeclaredObject& o, const com::TypeMember& m, int given,
                         int target);
  bool checkObjectArgs(const char* what, const com::TypeMember& m, int given);

  ParserContext ctx_;
  Lexer& lex_;
  Symbols& sym_;
  CodeBuffer& code_;
  Diagnostics& diag_;
  Token tok_;
  bool have_ = false;
  Pending pending_;
  int depth_ = 0;
  int loopDepth_ = 0;
  std::vector<LoopJump> breaks_;
  std::vector<LoopJump> continues_;
  std::int64_t lastJumpInd_ = -1;
  Diagnostics::Place firstJumpInd_;
  std::uint32_t signalOffset_ = 0;
  bool pluginUsed_ = false;
};

}  // namespace qelc
