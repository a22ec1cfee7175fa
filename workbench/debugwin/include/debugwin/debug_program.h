// A program of the run as the task lists name it, with its compiled file and
// symbol table, found once along KXDIR; and a task of the run.
#pragma once
#include <cstdint>
#include <string>

#include "kx/kxfile.h"

// Longest program name used for searching.
inline constexpr std::size_t kProgramNameLimit = 260;

class CPymProg {
 public:
  // 'name' as received; its first character is made upper case.
  explicit CPymProg(std::u16string name);
  const std::u16string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  CKxFile& File() { return file_; }
  bool SymbolsLoaded() const { return symbolsLoaded_; }

  // Finds and opens the compiled file with its symbols, once; 'kxdir' is the
  // value of KXDIR (';'-separated folders, "./" when empty).
  bool LoadSymbols(const std::string& kxdir);
  // LoadSymbols with the process's KXDIR.
  bool LoadSymbols();

  // Why the symbols could not be loaded ("(No error)" when they were).
  std::string ErrorText() const;
  // Texts for display: the name of a source file by its number ("(No
  // symbols)" without the symbols, "(Error)" for a number the table does
  // not hold), and the folder the program was compiled in ("(Dir==NULL)"
  // when the table names none).
  std::u16string SourceFileText(int file);
  std::u16string CompileDirText();

 private:
  std::u16string name_;
  std::string path_;
  CKxFile file_;
  bool symbolsLoaded_ = false;
  bool loadTried_ = false;
  std::string error_ = "(No error)";
};

// The file a program name stands for along 'kxdir', or empty.
std::string FindProgramFile(const std::string& name, const std::string& kxdir);

struct CDebugTask {
  std::int32_t number = -1;
  std::int32_t stopOffset = -1;  // the line mark the task is paused at
  std::int32_t state = 0;        // dbg::DbgTaskState
  CPymProg* program = nullptr;
  bool canStepOut = false;

  // Any state but paused forgets where the task stood.
  void SetState(std::int32_t s);
  bool Paused() const;
};
