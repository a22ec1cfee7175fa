// kldump [-l] [-h] [-x] [-fname]... name[.kl]: lists the function names or
// the index of a function library, or extracts its texts into .fun files.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "kl/klfile.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

constexpr const char* kExtension = ".KL";
constexpr std::size_t kMaxFunctionName = 256;
constexpr std::size_t kBufferSize = 32767;

struct Options {
  bool names = false, header = false, all = false;
  std::vector<std::string> extract;
  const char* library = nullptr;
};

int Usage() {
  std::fputs("Use: KLDUMP [-l] [-h] [-x] [-fname] [-fname]... name[.kl]\n\n", stderr);
  std::fputs(
      "Options are:\n\t-l      (Default if no option given) List function names\n\t-h      Display "
      "library file header\n\t-x      Extract all function files\n\t-fname  Extract named function "
      "file\n\n",
      stderr);
  std::fprintf(stderr, "\tExtension %s is assumed for library file name if not given.\n", kExtension);
  return 1;
}

int BadCommandLine(const char* why) {
  std::fputs(why, stderr);
  std::fputs("Bad command line\n", stderr);
  return Usage();
}

// 0 when parsed; else the exit status after the message.
int Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc - 1; ++i) {
    const char* a = argv[i];
    if (a[0] != '-') return BadCommandLine("");
    switch (a[1]) {
      case 'l':
        if (o->header) return BadCommandLine("Can't use -h and -l\n");
        o->names = true;
        break;
      case 'h':
        if (o->names) return BadCommandLine("Can't use -h and -l\n");
        o->header = true;
        break;
      case 'x':
        if (!o->extract.empty()) return BadCommandLine("Can't use -f and -x\n");
        o->all = true;
        break;
      case 'f':
        if (o->all) return BadCommandLine("Can't use -x and -f\n");
        o->extract.emplace_back(a + 2);
        break;
      default:
        return BadCommandLine("");
    }
  }
  o->library = argv[argc - 1];
  if (argc == 2) o->names = true;
  return 0;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// A name that would leave the current folder is not written.
bool SafeFileName(const std::u16string& name) {
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"/\\") == std::u16string::npos;
}

bool Extract(CKlFile& lib, int n) {
  const kl::KlEntry* entry = lib.GetEntry(n);
  if (!entry) return false;
  if (entry->name.size() > kMaxFunctionName) {
    std::printf("Error: Fucntion name is too long. Maximum allowed is %i.\n", int(kMaxFunctionName));
    return false;
  }
  std::string file = plat::U16ToUtf8(entry->name) + ".fun";
  if (!SafeFileName(entry->name)) {
    std::printf("Error: Create .FUN file fails.\n");
    return false;
  }
  std::printf("%s\n", file.c_str());
  std::size_t size = 0;
  bool ok = lib.ReadEntry(n, nullptr, 0, &size);
  if (ok && size > kBufferSize) {
    std::printf("Error: File size is %i, Allowed buffer size is %i.\n", int(size), int(kBufferSize));
    ok = false;
  }
  std::vector<std::uint8_t> buf(size);
  std::size_t got = 0;
  if (ok && !lib.ReadEntry(n, buf.data(), buf.size(), &got)) {
    std::printf("%s", lib.GetErrorText().c_str());
    ok = false;
  }
  if (!ok) return false;
  // Written whole or not at all: a failed extraction keeps the file it
  // would have replaced.
  const std::size_t length = std::min(std::size_t(std::max(lib.GetEntrySize(n), 0)), buf.size());
  const std::string_view text(reinterpret_cast<const char*>(buf.data()), length);
  if (!plat::WriteFileAtomic(file, text, plat::Sync::Unforced)) {
    const bool writing = errno == ENOSPC || errno == EFBIG || errno == EDQUOT || errno == EIO;
    std::printf(writing ? "Error: Writing buffer to .FUN file.\n" : "Error: Create .FUN file fails.\n");
    return false;
  }
  return true;
}

int Dump(const Options& o) {
  CKlFile lib;
  if (!lib.Open(o.library)) {
    std::fprintf(stderr, "%s", lib.GetErrorText().c_str());
    return 1;
  }
  const int count = lib.GetCount();
  if (count < 0) return 1;
  if (o.names) {
    for (int n = 0; n < count; ++n) {
      const kl::KlEntry* e = lib.GetEntry(n);
      if (e)
        std::printf("%s\n", plat::U16ToUtf8(e->name).c_str());
      else
        std::printf("Error is %s.\n", lib.GetErrorText().c_str());
    }
  }
  if (lib.IsProtected()) {
    std::fflush(stdout);
    std::fputs("\nProtected library\n", stderr);
    return 1;
  }
  if (o.header) {
    std::printf("%s\n%d files in index\n     Pos  Length  Name\n", lib.FileName().c_str(), count);
    for (int n = 0; n < count; ++n) {
      const kl::KlEntry* e = lib.GetEntry(n);
      if (static_cast<std::int16_t>(e->length) < 0) return 1;
      std::printf("%8ld  %6d  %s\n", long(lib.GetOffset(n)), int(e->length), plat::U16ToUtf8(e->name).c_str());
    }
  }
  for (const std::string& wanted : o.extract) {
    std::u16string name = plat::Utf8ToU16(wanted);
    for (int n = 0; n < count; ++n) {
      if (!SameName(lib.GetEntry(n)->name, name)) continue;
      if (!Extract(lib, n)) return 1;
      break;
    }
  }
  if (o.all)
    for (int n = 0; n < count; ++n)
      if (!Extract(lib, n)) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  std::fputs("KLDUMP v5.0\n\n", stderr);
  if (argc < 2) return Usage();
  Options o;
  if (int r = Parse(argc, argv, &o); r != 0) return r;
  int result = Dump(o);
  std::fflush(stdout);
  return result;
}
