#include "source_input.h"

#include <platform/path.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace qelc {

SourceInput::Encoding SourceInput::detect(const std::string& bytes) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() < 2) return {false, 0};
  if (byte(0) == 0xFF && byte(1) == 0xFE) return {true, 2};
  return {byte(1) == 0, 0};
}

bool SourceInput::readFile(const std::string& path, std::string& bytes) {
  if (path.find('\0') != std::string::npos) return false;
  // The exact name first, then a case-insensitive match of each component.
  std::string resolved = plat::ResolvePath(path);
  if (resolved.empty()) {
    errno = ENOENT;
    return false;
  }
  std::FILE* f = std::fopen(resolved.c_str(), "rb");
  if (!f) return false;
  // Only regular files are sources: a directory or a device is not found.
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    errno = ENOENT;
    return false;
  }
  bytes.clear();
  bytes.reserve(static_cast<size_t>(st.st_size) + 1);
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

void SourceInput::push(const std::string& name, std::string bytes, bool libraryText) {
  int number = observer_.onPushFile(name);
  if (depth() >= kMaxDepth) diag_.stop("E1048 'include' nesting too deep");
  auto in = std::make_unique<Input>();
  in->name = name.substr(0, 259);
  Encoding e = detect(bytes);
  in->wide = e.wide;
  in->pos = e.start;
  in->end = e.wide ? e.start + (bytes.size() - e.start) / 2 * 2 : bytes.size();
  in->bytes = std::move(bytes);
  in->fileNumber = number;
  in->libraryText = libraryText;
  diag_.setLocation(in->name, 1);
  stack_.push_back(std::move(in));
}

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
  return observer_.onMainSourceEnd();
}

}  // namespace qelc
