// The log client of the COM-style objects: formats lines, puts the time and
// the client's log name in front and sends each line as one message to the
// log server over the pipe "\\.\pipe\pymlog", starting the server (as
// registered under HKEY_LOCAL_MACHINE "SOFTWARE\Halvern\Velim\Logging",
// value "Server") when the pipe is absent. Every object owns one client; a
// module owns one more for lines of no object. Levels are those of the
// objects' LOG_Level: 0 disabled, 1 enabled, 2 detailed.
#pragma once
#include <cstdarg>
#include <string>

class CLogFile {
 public:
  CLogFile() = default;
  virtual ~CLogFile();
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // The first 31 characters.
  void SetName(const char* text);
  std::string GetName() const;
  bool SetTimeStamp(bool on);
  // Each returns the previous level.
  int SetDetailed();
  int SetEnabled();
  int SetDisabled();
  int Level() const { return level_; }
  // False once the client failed to reach the log server: it sends nothing more.
  bool Usable() const { return opened_ || !failed_; }

  // Texts are UTF-8. Sends whatever the level; false when the pipe cannot
  // be had or a line was not written whole.
  bool Print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Sends at level 1 and 2 (PrintEnabled) or 2 only (PrintDetailed).
  bool PrintEnabled(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  bool PrintDetailed(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  bool VPrint(const char* fmt, va_list ap);
  // Asks the log server to save its current log under 'fileName' (at most
  // 260 characters; "SLO" when it may overwrite an existing file, "SLN"
  // when not) and gives its answer: true when it saved.
  bool SaveLogFile(const char* fileName, bool overwrite);
  // Runs the WYX.INI [Control] LogForce check (every 100th call): a Yes
  // forces level 2 until it is gone again.
  void CheckForce();
  void Close();

 protected:
  virtual bool MakePrefixW(std::u16string* prefix);
  virtual void Error(const std::u16string& text);

 private:
  int SetLevel(int level);
  bool PrintAt(int minimum, const char* fmt, va_list ap);
  bool Open();
  bool Flush();
  bool WriteToPipe(const std::u16string& line);
  bool ReadFromPipe(const std::u16string& fileName, bool overwrite);

  bool failed_ = false;
  bool opened_ = false;
  bool timeStamp_ = true;
  int level_ = 0;
  int savedLevel_ = -1;
  int checkCounter_ = 0;
  std::u16string line_;
  std::u16string name_;
};

// Slots that tell processes, threads and object instances apart across the
// machine: the index of the id in a table of 999 shared by all processes,
// 65535 when none can be had.
int GetThreadLogSlot();
int GetProcessLogSlot();
int GetInstanceLogSlot(const void* instance);
