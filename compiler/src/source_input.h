// The stack of open inputs: the main source, include files, function files.
// Each input keeps its raw bytes (a file's a chunk at a time, as they are
// read); characters are read from them as UTF-16LE code units or as 8-bit
// bytes, as the file begins.
#pragma once
#include "diagnostics.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qelc {

class InputObserver {
 public:
  virtual ~InputObserver() = default;
  // A new input became current (for the source-file list and line marks).
  virtual int onPushFile(const std::string& name) = 0;
  // Reading returned to an including file at the given line.
  virtual void onPopFile(int line, const std::string& name) = 0;
  // The main source is exhausted: push the next missing function, if any.
  virtual bool onMainSourceEnd() = 0;
};

class SourceInput {
 public:
  static constexpr int kMaxDepth = 8;
  static constexpr int kEnd = -1;  // end of the current input

  SourceInput(Diagnostics& diag, InputObserver& observer) : diag_(diag), observer_(observer) {}

  struct Encoding {
    bool wide;     // UTF-16LE, else 8-bit
    size_t start;  // first byte of the text
  };
  // FF FE, or a zero second byte, mean UTF-16LE.
  static Encoding detect(const std::string& bytes);

  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // A source file opened for reading, with its first chunk read.
  struct OpenFile {
    std::unique_ptr<std::FILE, FileCloser> file;  // null once read to its end
    std::string first;
  };
  // Opens a file; false (errno set) when it cannot be opened or read, or is
  // not a regular file.
  static bool openFile(const std::string& path, OpenFile& out);

  // Makes raw file bytes the current input; stops the run at the depth limit.
  // Library text is a function-library entry, where include is refused.
  void push(const std::string& name, std::string bytes, bool libraryText = false);
  // The same for an opened file, read on as the input is.
  void push(const std::string& name, OpenFile file);

  // Next code unit of the current input, or kEnd at its end.
  int get() {
    if (pushedBack_ >= 0) {
      int c = pushedBack_;
      pushedBack_ = -1;
      if (c == u'\n') newLine(*stack_.back());
      return c;
    }
    Input& in = *stack_.back();
    if (in.pos < in.end || readMore(in)) {
      int c;
      if (in.wide) {
        c = static_cast<unsigned char>(in.bytes[in.pos]) |
            (static_cast<unsigned char>(in.bytes[in.pos + 1]) << 8);
        in.pos += 2;
      } else {
        c = static_cast<unsigned char>(in.bytes[in.pos++]);
      }
      if (c == u'\n') newLine(in);
      return c;
    }
    if (!in.blankGiven) {  // every input ends with one blank
      in.blankGiven = true;
      return ' ';
    }
    return kEnd;
  }
  // A pushed-back line end is not counted until it is read again.
  void unget(int c) {
    if (c == kEnd) return;
    pushedBack_ = c;
    if (c == u'\n') {
      --stack_.back()->line;
      diag_.setLine(stack_.back()->line);
    }
  }

  // At kEnd: leaves the finished input. False when the whole stream ended.
  bool nextInput();

  bool empty() const { return stack_.empty(); }
  int depth() const { return static_cast<int>(stack_.size()); }
  int line() const { return stack_.empty() ? 0 : stack_.back()->line; }
  const std::string& fileName() const { return stack_.back()->name; }
  int fileNumber() const { return stack_.empty() ? 0 : stack_.back()->fileNumber; }
  bool libraryText() const { return !stack_.empty() && stack_.back()->libraryText; }

 private:
  struct Input {
    std::string name;
    std::string bytes;  // of a file read in chunks: the current chunk
    std::unique_ptr<std::FILE, FileCloser> file;  // the rest of such a file
    size_t pos = 0;
    size_t end = 0;
    bool wide = false;
    bool blankGiven = false;
    bool libraryText = false;
    int line = 1;
    int fileNumber = 0;
  };

  void newLine(Input& in) {
    ++in.line;
    diag_.setLine(in.line);
  }
  void pop();
  // The next chunk of a file read in chunks; false at its end.
  bool readMore(Input& in);

  Diagnostics& diag_;
  InputObserver& observer_;
  std::vector<std::unique_ptr<Input>> stack_;
  int pushedBack_ = -1;
};

}  // namespace qelc
