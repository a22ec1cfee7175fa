#include "source_input.h"

#include <cstdio>

namespace qelc {

std::u16string SourceInput::decode(const std::string& bytes) {
  std::u16string out;
  size_t n = bytes.size();
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  bool bom = n >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
  bool wide = bom || (n >= 2 && byte(1) == 0);
  if (wide) {
    size_t i = bom ? 2 : 0;
    out.resize((n - i) / 2 + 1);
    char16_t* w = out.data();
    for (; i + 1 < n; i += 2) *w++ = static_cast<char16_t>(byte(i) | (byte(i + 1) << 8));
    out.resize(static_cast<size_t>(w - out.data()));
  } else {
    out.resize(n + 1);
    for (size_t i = 0; i < n; ++i) out[i] = byte(i);
    out.resize(n);
  }
  // Every input ends with one blank before its end.
  out.push_back(u' ');
  return out;
}

bool SourceInput::readFile(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size > 0) bytes.reserve(static_cast<size_t>(size) + 1);
    std::rewind(f);
  }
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
  size_t n = bytes.size();
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  bool bom = n >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
  in->wide = bom || (n >= 2 && byte(1) == 0);
  in->pos = bom ? 2 : 0;
  in->end = in->wide ? in->pos + (n - in->pos) / 2 * 2 : n;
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
