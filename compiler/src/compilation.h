// One compilation of a source program: owns the input, lexer, symbol tables,
// code and parser, and runs the stages from the first token to the final
// checks.
#pragma once
#include "activex_objects.h"
#include "code_buffer.h"
#include "compiler_settings.h"
#include "diagnostics.h"
#include "function_libraries.h"
#include "function_tables.h"
#include "lexer.h"
#include "parser.h"
#include "plugin_libraries.h"
#include "source_input.h"
#include "symbols.h"

#include <memory>
#include <string>
#include <vector>

class CKxFile;

namespace qelc {

class Compilation : private InputObserver, private MarkSource, private ConstantLookup {
 public:
  Compilation(const CompilerSettings& settings, Diagnostics& diag);

  // Loads the [RLLs] plug-ins (a failure stops the run) and opens the [KLs]
  // function libraries.
  void openLibraries();
  // Where the code spills to once it outgrows the window; before compile().
  void setSpool(const std::string& dir, std::size_t window = CodeSpool::kWindow) {
    code_.spool().setDirectory(dir);
    code_.spool().setWindow(window);
  }
  // Declares the [Consts] constants and __MAXSTRINGLENGTH.
  void declareSettingsConstants();
  // Compiles source text read from a file of that name. True when no
  // error was counted. A CompileStop may escape.
  bool compile(const std::string& name, std::string bytes);
  // The same for a source file opened for reading.
  bool compile(const std::string& name, SourceInput::OpenFile file);
  // After a successful compile: writes the program file.
  bool writeProgram(const std::string& outputName);
  // The W1068 summary, when asked for.
  void reportUnused();

  const Symbols& symbols() const { return symbols_; }
  const CodeBuffer& code() const { return code_; }
  std::uint32_t signalOffset() const { return parser_.signalOffset(); }
  const std::vector<std::string>& sourceFiles() const { return sourceFiles_; }

 private:
  bool compilePushed();
  // InputObserver
  int onPushFile(const std::string& name) override;
  void onPopFile(int line, const std::string& name) override;
  bool onMainSourceEnd() override;
  // MarkSource
  bool fileOpen() const override { return !input_.empty(); }
  int inputDepth() const override { return input_.depth(); }
  const std::string& markFileName() const override { return input_.fileName(); }
  int markLine() const override { return lexer_.tokenLine(); }
  // ConstantLookup
  const std::u16string* constantValue(const std::string& name) override {
    return symbols_.constantValue(name);
  }
  bool isObject(const std::string& name) const override { return objects_.isObject(name); }

  bool fetchFunctionFile(Function& f);
  void errorAtFirstCall(const Function& f, const std::string& text);
  void finalChecks();
  // Verbose 3: variables, arrays, functions and source files.
  void listSymbols() const;
  // The debug symbols into the program being written; false when an entry
  // could not be added.
  bool writeSymbolTable(CKxFile& kx) const;

  const CompilerSettings& settings_;
  Diagnostics& diag_;
  SourceInput input_;
  Lexer lexer_;
  Symbols symbols_;
  CodeBuffer code_;
  PluginTable plugins_;
  PluginLibraries pluginLibraries_;
  FunctionLibraries libraries_;
  ActiveXObjects objects_;
  Parser parser_;
  std::vector<std::string> sourceFiles_;
};

}  // namespace qelc
