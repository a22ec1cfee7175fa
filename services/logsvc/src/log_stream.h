// The open log file: UTF-16LE with a byte-order mark, or ANSI text whose
// bare line feeds become CR LF. Every write goes straight to the file.
#pragma once
#include <cstdint>
#include <string>

class LogStream {
 public:
  explicit LogStream(bool unicode) : unicode_(unicode) {}
  ~LogStream() { Close(); }
  LogStream(const LogStream&) = delete;
  LogStream& operator=(const LogStream&) = delete;

  // Opens for appending or from empty; a file that is empty afterwards gets
  // the byte-order mark in Unicode mode. False (errno set) on failure.
  bool Open(const std::string& path, bool append);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Hands the open file over to 'other' (which closes its own first).
  void MoveTo(LogStream& other);

  bool Write(const std::u16string& text);
  std::int64_t Length() const;
  bool Truncate(std::int64_t length);

 private:
  std::string Encode(const std::u16string& text) const;
  bool WriteBytes(const std::string& bytes);

  bool unicode_;
  int fd_ = -1;
};
