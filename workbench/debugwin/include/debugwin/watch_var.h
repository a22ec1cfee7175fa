// One variable or array element of one task: its names from the task's
// symbol table (looked up once) and its value from the server.
#pragma once
#include <cstdint>
#include <string>

#include "debugwin/debug_calls.h"

class CKxFile;

// The compiled program of a task (the main frame's lists), or none.
class TaskFiles {
 public:
  virtual ~TaskFiles() = default;
  virtual CKxFile* TaskKxFile(std::int32_t task) = 0;
};

class CWatchVar {
 public:
  static CWatchVar Variable(std::int32_t task, std::int32_t var);
  static CWatchVar Element(std::int32_t task, std::int32_t array, std::int32_t index);
  // A copy carries the identity only and resolves its names again.
  CWatchVar(const CWatchVar& other);
  CWatchVar& operator=(const CWatchVar& other);
  bool operator==(const CWatchVar& other) const;

  bool IsArray() const { return isArray_; }
  std::int32_t Task() const { return task_; }
  std::int32_t VarNumber() const { return var_; }
  std::int32_t ArrayNumber() const { return array_; }
  std::int32_t Index() const { return index_; }

  // Each resolves once and answers whether the names are known.
  bool Resolve(TaskFiles& files);
  std::u16string GetName(TaskFiles& files);
  std::u16string GetBaseName(TaskFiles& files);
  std::u16string GetFunctionName(TaskFiles& files);
  std::int32_t GetLength(TaskFiles& files);
  bool GetBounds(TaskFiles& files, std::int32_t& first, std::int32_t& last);

  // The value, or "(Error %d getting value)" and false.
  bool GetValueText(DebugCalls& calls, std::u16string& text) const;

 private:
  CWatchVar() = default;
  void NameWithoutSymbols();

  std::int32_t var_ = -1, array_ = -1, task_ = -1, index_ = -1;
  std::int32_t func_ = -1, length_ = 0, first_ = 0, last_ = 0;
  bool isArray_ = false, resolved_ = false, tried_ = false;
  std::u16string display_ = u"?", base_, funcName_ = u"?";
};
