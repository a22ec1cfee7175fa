/*
 * Keeps the loaded .kl libraries and takes the text of a named function out of them. add locates a
 * file through openInKlDirs, loads it and appends it to libs_; fetch walks libs_ in that order, so
 * the library added first wins when two hold the same name. Both share buffer_, which add
 * allocates with the first library that loads and fetch reuses from then on.
 */
#include "function_libraries.h"

#include "text_util.h"

#include <cstdio>
#include <cstdlib>

namespace qelc {
namespace {

bool equalNoCase(const std::u16string& a, const std::string& b) {
  std::u16string wb = widen(b);
  if (a.size() != wb.size()) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(wb[i])) return false;
  return true;
}

std::FILE* openFile(const std::string& path) { return std::fopen(hostPath(path).c_str(), "rb"); }

}  // namespace

std::FILE* openInKlDirs(const std::string& name, std::string& opened) {
  const char* dirs = std::getenv("KLDIR");
  // Without KLDIR, or with a name that starts with a backslash, the name is opened as it stands.
  if (!dirs || !*dirs || name[0] == '\\') {
    opened = name;
    return openFile(name);
  }
  std::string list = dirs;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = list.find(';', start);
    std::string dir = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // With KLDIR "a;b" and x.kl this tries a\x.kl, then b\x.kl. After a failure opened holds the
    // last path tried.
    opened = dir + "\\" + name;
    if (std::FILE* f = openFile(opened)) return f;
    if (end == std::string::npos) return nullptr;
    start = end + 1;
  }
}

void FunctionLibraries::add(const std::string& given) {
  if (libs_.size() >= kMaxLibraries) {
    diag_.report(format("Add KLC library failed %s.\n Exceeding maximum number of libraries allowed %i.\n",
                        given.c_str(), static_cast<int>(kMaxLibraries)));
    return;
  }
  std::string name = given;
  if (!endsWithNoCase(name, ".kl")) name += ".kl";
  std::string opened;
  std::FILE* f = openInKlDirs(name, opened);
  if (!f) {
    diag_.report(format("Warning - Cannot find library file %s\n", name.c_str()));
    return;
  }
  auto lib = std::make_unique<CKlFile>();
  lib->SetFileName(opened);
  if (!lib->Load(f)) {
    diag_.report(format("Loading library file failed %s.\n Error is %d\n", name.c_str(), 0));
    return;
  }
  if (buffer_.empty()) buffer_.resize(kBufferSize);
  libs_.push_back(std::move(lib));
}

bool FunctionLibraries::fetch(const std::string& function, std::string& text) {
  for (auto& lib : libs_) {
    for (int n = 0; n < lib->GetCount(); ++n) {
      if (!equalNoCase(lib->GetEntry(n)->name, function)) continue;
      std::size_t size = 0;
      // A call without a buffer asks for the size first. 0x8000 is 32768, one more than
      // kBufferSize, so an entry of 32767 bytes still fits.
      lib->ReadEntry(n, nullptr, 0, &size);
      if (size >= 0x8000) {
        diag_.report(format("Error: File size is %i, Allowed buffer size is %i.\n",
                            static_cast<int>(size), static_cast<int>(kBufferSize)));
        // The search ends here: a later library with the same name is not tried.
        return false;
      }
      std::size_t got = 0;
      if (!lib->ReadEntry(n, buffer_.data(), buffer_.size(), &got)) {
        diag_.report(format("Error - getting function file %s\n", function.c_str()));
        return false;
      }
      // Revealed before the encoding is looked at: the mark is hidden too.
      kl::Obfuscate(buffer_.data(), got, lib->Password());
      // Copied out, because the next fetch overwrites buffer_.
      text.assign(reinterpret_cast<const char*>(buffer_.data()), got);
      return true;
    }
  }
  return false;
}

void FunctionLibraries::dump() const {
  std::printf("dmplibs:\n");
  for (const auto& lib : libs_) {
    int count = lib->GetCount();
    std::printf("Lib=%s n_files=%d\n", lib->FileName().c_str(), count);
    for (int n = 0; n < count; ++n)
      std::printf(" %s()\n", toUtf8(lib->GetEntry(n)->name).c_str());
  }
}

}  // namespace qelc
