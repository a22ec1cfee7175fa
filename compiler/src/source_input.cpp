/*
 * Feeds the scanner from a stack of inputs, reading files in chunks of 64 KB. openFile reads the
 * first chunk, push() picks the encoding from it and makes it current, and readMore() refills the
 * buffer when get() runs out. At the end of an input nextInput() goes back to the including one,
 * or asks the observer for more text once only the main source is left.
 */
#include "source_input.h"

#include <platform/path.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace qelc {

// Bytes 41 00 are wide from offset 0, 41 42 are 8-bit, and FF FE is skipped as a mark. Fewer than
// two bytes count as 8-bit.
SourceInput::Encoding SourceInput::detect(const std::string& bytes) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() < 2) return {false, 0};
  if (byte(0) == 0xFF && byte(1) == 0xFE) return {true, 2};
  return {byte(1) == 0, 0};
}

namespace {

constexpr std::size_t kChunk = 65536;

// Reads up to kChunk - kept bytes after the first 'kept' of 'bytes'.
bool readChunk(std::FILE* f, std::string& bytes, std::size_t kept) {
  bytes.resize(kChunk);
  std::size_t got = std::fread(bytes.data() + kept, 1, kChunk - kept, f);
  bytes.resize(kept + got);
  return !std::ferror(f);
}

}  // namespace

bool SourceInput::openFile(const std::string& path, OpenFile& out) {
  // c_str() would end at an embedded zero, and a different file would be opened.
  if (path.find('\0') != std::string::npos) return false;
  // The exact name first, then a case-insensitive match of each component.
  std::string resolved = plat::ResolvePath(path);
  if (resolved.empty()) {
    errno = ENOENT;
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(resolved.c_str(), "rb"));
  if (!f) return false;
  // Only regular files are sources: a directory or a device is not found.
  struct stat st;
  if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
    errno = ENOENT;
    return false;
  }
  if (!readChunk(f.get(), out.first, 0)) return false;
  // A file of exactly 65536 bytes has not hit its end yet, so it is kept open and the next read
  // finds nothing.
  if (!std::feof(f.get())) out.file = std::move(f);
  return true;
}

void SourceInput::push(const std::string& name, std::string bytes, bool libraryText) {
  int number = observer_.onPushFile(name);
  if (depth() >= kMaxDepth) diag_.stop("E1048 'include' nesting too deep");
  auto in = std::make_unique<Input>();
  in->name = name.substr(0, 259);
  Encoding e = detect(bytes);
  in->wide = e.wide;
  in->pos = e.start;
  // A wide text ends on a whole code unit: 7 bytes with start 2 give end 6, and the odd byte waits
  // for the next chunk.
  in->end = e.wide ? e.start + (bytes.size() - e.start) / 2 * 2 : bytes.size();
  in->bytes = std::move(bytes);
  in->fileNumber = number;
  in->libraryText = libraryText;
  diag_.setLocation(in->name, 1);
  stack_.push_back(std::move(in));
}

void SourceInput::push(const std::string& name, OpenFile file) {
  push(name, std::move(file.first));
  stack_.back()->file = std::move(file.file);
}

bool SourceInput::readMore(Input& in) {
  // Repeats while a chunk yields no whole unit, until the file is used up.
  while (in.file) {
    // What is left of the chunk (the odd byte of a wide text) goes first.
    in.bytes.erase(0, in.end);
    std::size_t kept = in.bytes.size();
    if (!readChunk(in.file.get(), in.bytes, kept))
      diag_.stop(format("%s: %s", in.name.c_str(), std::strerror(errno)));
    if (std::feof(in.file.get())) in.file.reset();
    in.pos = 0;
    in.end = in.wide ? in.bytes.size() / 2 * 2 : in.bytes.size();
    if (in.pos < in.end) return true;
  }
  return false;
}

// Needs an including input below the top one, since that is read right after; nextInput checks for
// it.
void SourceInput::pop() {
  stack_.pop_back();
  const Input& top = *stack_.back();
  diag_.setLocation(top.name, top.line);
  observer_.onPopFile(top.line, top.name);
}

bool SourceInput::nextInput() {
  if (stack_.size() > 1) {
    pop();
    return true;
  }
  // The main source stays at the bottom of the stack, so this is asked again after each function
  // pushed here has ended.
  return observer_.onMainSourceEnd();
}

}  // namespace qelc
