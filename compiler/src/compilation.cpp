/*
 * Runs a compilation: the main source is pushed onto the input, the parser works through it, and
 * the final checks follow when no error was counted. The class also serves its own parts as
 * observer and lookup: it hears of entered and left files, which it passes on to the code for the
 * file marks, and onMainSourceEnd() supplies sources for functions still undefined. Libraries have
 * to be opened before compile(), because fetchFunctionFile() falls back on them.
 */
#include "compilation.h"

#include "text_util.h"

#include <cctype>
#include <cstdio>

namespace qelc {

// Members are built in declaration order, so parser_ comes after all the parts its context refers
// to. The settings are kept by reference and must outlive this object.
Compilation::Compilation(const CompilerSettings& settings, Diagnostics& diag)
    : settings_(settings),
      diag_(diag),
      input_(diag, *this),
      lexer_(input_, diag, *this),
      symbols_(diag, SymbolLimits{settings.maxStringLength, settings.reportUnusedVariables}),
      code_(diag, *this, settings.generateLineMarks),
      pluginLibraries_(diag, plugins_),
      libraries_(diag),
      objects_(diag),
      parser_(ParserContext{lexer_, input_, symbols_, code_, diag, plugins_, pluginLibraries_, objects_,
                            settings.verbose}) {
  lexer_.setIncludeDirs(settings.incDirs);
  lexer_.setVerbose(settings.verbose);
}

void Compilation::openLibraries() {
  for (const std::string& rll : settings_.rlls) pluginLibraries_.load(rll);
  for (const std::string& lib : settings_.libs) libraries_.add(lib);
  if (settings_.verbose >= 2) libraries_.dump();
}

void Compilation::declareSettingsConstants() {
  for (const std::string& entry : settings_.consts) {
    size_t colon = entry.find(':');
    // Only the first colon splits: 'NAME:a:b' gives NAME the value a:b, 'NAME' alone gets 1 and
    // 'NAME:' an empty text.
    std::string name = entry.substr(0, colon);
    std::string value = colon == std::string::npos ? "1" : entry.substr(colon + 1);
    symbols_.declareConstant(name, widen(value));
  }
  symbols_.declareConstant("__MAXSTRINGLENGTH", widen(std::to_string(settings_.maxStringLength)));
}

bool Compilation::compile(const std::string& name, std::string bytes) {
  if (settings_.verbose >= 2) std::printf("push_file(%s)\n", name.c_str());
  input_.push(name, std::move(bytes));
  return compilePushed();
}

bool Compilation::compile(const std::string& name, SourceInput::OpenFile file) {
  if (settings_.verbose >= 2) std::printf("push_file(%s)\n", name.c_str());
  input_.push(name, std::move(file));
  return compilePushed();
}

bool Compilation::compilePushed() {
  bool parsed = parser_.parseProgram();
  if (parsed) parser_.finishCode();
  if (parsed && settings_.verbose >= 3) listSymbols();
  if (diag_.errorCount() == 0) finalChecks();
  return diag_.errorCount() == 0;
}

void Compilation::finalChecks() {
  diag_.setLocation("<End>", 0);
  symbols_.countUnusedGlobals();
  for (const Function& f : symbols_.functions())
    if (!f.defined && f.expected >= 0)
      errorAtFirstCall(f, format("E1008 Undefined function %s()", f.name.c_str()));
}

void Compilation::reportUnused() {
  if (symbols_.unusedCount() > 0 && settings_.reportUnusedVariables)
    diag_.warning(format("W1068 %d vars declared but not used, %ld bytes/task wasted",
                         symbols_.unusedCount(), symbols_.unusedBytes()));
}

void Compilation::errorAtFirstCall(const Function& f, const std::string& text) {
  Diagnostics::At scope(diag_, f.firstCall);
  diag_.error(text);
}

// The result is the file's index in sourceFiles_, counted from 0; without debug symbols no list is
// kept and the result stays 0.
int Compilation::onPushFile(const std::string& name) {
  code_.fileEntered();
  if (!settings_.generateDebugSymbols) return 0;
  sourceFiles_.push_back(name);
  return static_cast<int>(sourceFiles_.size() - 1);
}

void Compilation::onPopFile(int line, const std::string& name) {
  if (settings_.verbose >= 3) std::printf("pop_file\n");
  code_.popFile(line, name);
}

// True means another source was pushed, false that no expected function is left undefined. The
// search restarts from the newest function each round; a round that does not return has marked a
// function as tried or defined, so the loop ends.
bool Compilation::onMainSourceEnd() {
  for (;;) {
    Function* missing = nullptr;
    auto& functions = symbols_.functions();
    for (auto f = functions.rbegin(); f != functions.rend(); ++f) {
      if (!f->defined && f->expected >= 0) {
        missing = &*f;
        break;
      }
    }
    if (!missing) return false;
    if (missing->tried) {
      errorAtFirstCall(*missing, format("E1059 Undefined function %s() (%s.fun not found)",
                                        missing->name.c_str(), missing->name.c_str()));
      // Counts as defined with the expected parameters, so the next round passes over it.
      missing->defined = true;
      missing->params = missing->expected;
      continue;
    }
    missing->tried = true;
    if (fetchFunctionFile(*missing)) return true;
  }
}

bool Compilation::fetchFunctionFile(Function& f) {
  int mode = settings_.longFileNameSupport;
  // Mode 3 tries only the short name, mode 2 the long and then the short one in each directory,
  // other values only the long one. For calculate the short file is CALCULAT.FUN.
  bool longNames = mode != 3;
  bool shortNames = mode == 2 || mode == 3;
  std::string shortName = f.name.substr(0, 8);
  for (char& c : shortName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& dir : settings_.funDirs) {
    std::vector<std::string> paths;
    if (longNames) {
      // The 5 covers the backslash and '.fun'; the 13 further down covers the backslash, eight
      // letters and '.FUN'. A path of exactly 260 still passes.
      if (dir.size() + f.name.size() + 5 > 260) {
        errorAtFirstCall(f, format("FUNCDIR (%s) + function name (%s) too long", dir.c_str(), f.name.c_str()));
        return false;
      }
      paths.push_back(dir + "\\" + f.name + ".fun");
    }
    if (shortNames) {
      if (dir.size() + 13 > 260) {
        errorAtFirstCall(f, format("FUNCDIR (%s) + function name (%8s) too long", dir.c_str(), shortName.c_str()));
        return false;
      }
      paths.push_back(dir + "\\" + shortName + ".FUN");
    }
    for (const std::string& path : paths) {
      if (settings_.verbose >= 5) std::printf("Trying(%s)\n", path.c_str());
      SourceInput::OpenFile file;
      if (!SourceInput::openFile(hostPath(path), file)) continue;
      if (settings_.verbose >= 2) std::printf("push_file(%s)\n", path.c_str());
      input_.push(path, std::move(file));
      return true;
    }
  }
  std::string text;
  if (libraries_.fetch(f.name, text)) {
    if (settings_.verbose >= 2) std::printf("push_file(%s)\n", f.name.c_str());
    input_.push(f.name, std::move(text), true);
    return true;
  }
  errorAtFirstCall(f, format("E1059 Function %s() not defined (%s.fun not found)", f.name.c_str(),
                             f.name.c_str()));
  f.defined = true;
  f.params = f.expected;
  return false;
}

}  // namespace qelc
