// klbuild listfile name [pwd]: packs the listed function files into a
// function library, optionally scrambled with a password.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "kl/klfile.h"
#include "kllist.h"
#include "klprotect.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/process.h"

namespace {

constexpr const char* kProgram = "KLBUILD";
constexpr const char* kExtension = ".KL";
constexpr std::size_t kMaxLibraryName = 257;
constexpr std::size_t kMaxFunctionName = 256;
// Readers take a text into 32767 bytes together with a 16-bit terminator.
constexpr long kMaxText = 32765;

// Stores the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Takes the part after the last slash up to its first dot, so "src/add.v2.txt" gives "add". Names
// over 256 UTF-16 units are cut to fit the index entry.
std::u16string FunctionNameFromPath(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  std::u16string wide = plat::Utf8ToU16(name);
  if (wide.size() > kMaxFunctionName) wide.resize(kMaxFunctionName);
  return wide;
}

// Both passes over the list use this test; if they differed, index places and texts would no
// longer match. length is the line's full length, since line itself is already cut, and exactly
// 260 characters still pass.
bool Skipped(const std::string& line, std::size_t length) {
  return length > LibraryListReader::kMaxLine || line.empty() || line[0] == '#';
}

// Writes the library in two passes over the list: WriteIndexPlaces, WriteHeader and WriteTexts
// must run in that order. The index has to be sized before the first text can be placed behind it.
// The list and the file belong to the caller, who closes the file.
class Builder {
 public:
  Builder(LibraryListReader& list, std::FILE* lib, std::u16string password)
      : list_(list), lib_(lib), password_(std::move(password)) {}

  bool WriteIndexPlaces();
  bool WriteHeader();
  bool WriteTexts();
  int Files() const { return files_; }

 private:
  bool Write(const void* bytes, std::size_t n) {
    return std::fwrite(bytes, 1, n, lib_) == n || WriteError();
  }
  static bool WriteError() {
    std::printf("Write error\n");
    return false;
  }
  // A seek writes out what is buffered: a full disk shows here first.
  bool Seek(long at, int whence) { return std::fseek(lib_, at, whence) == 0 || WriteError(); }
  bool AddFunction(int k, const std::string& path);

  LibraryListReader& list_;
  std::FILE* lib_;
  std::u16string password_;
  int count_ = 0;
  int files_ = 0;
};

// First pass: writes a zeroed header and one zeroed entry for each accepted line, counting them in
// count_. The list is then rewound for WriteTexts.
bool Builder::WriteIndexPlaces() {
  const std::vector<std::uint8_t> zeros(kl::kEntrySize);
  std::vector<std::uint8_t> header(kl::kHeaderSize);
  if (!Write(header.data(), header.size())) return false;
  std::string line;
  std::size_t length = 0;
  while (list_.ReadLine(&line, &length)) {
    // Warned about here only; the second pass skips the same lines silently.
    if (length > LibraryListReader::kMaxLine) {
      std::printf("Warning: line exceeds maximum length %i. Skipping.\n", int(LibraryListReader::kMaxLine + 1));
      continue;
    }
    if (Skipped(line, length)) continue;
    // The header holds the count in 16 bits, so lines after the first 32767 accepted ones are left
    // out.
    if (count_ == INT16_MAX) break;
    if (!Write(zeros.data(), zeros.size())) return false;
    ++count_;
  }
  return list_.Rewind();
}

// Replaces the zeroed header once the count is known. The key block fills bytes 4 to 35 and the
// masked password 36 to 67; without a password both stay zero.
bool Builder::WriteHeader() {
  std::uint8_t raw[kl::kHeaderSize] = {};
  Put16(raw, kl::kMagic);
  Put16(raw + 2, static_cast<std::uint16_t>(count_));
  if (!password_.empty()) {
    char16_t key[16], area[16];
    klbuild::MakeKeyBlock(std::time(nullptr), key);
    klbuild::MaskPassword(password_, key, area);
    for (int i = 0; i < 16; ++i) {
      Put16(raw + 4 + 2 * i, key[i]);
      Put16(raw + 36 + 2 * i, area[i]);
    }
  }
  return Seek(0, SEEK_SET) && Write(raw, sizeof raw);
}

// Reads the whole file and checks it before touching the library, then fills in entry k and
// appends the text.
bool Builder::AddFunction(int k, const std::string& path) {
  std::u16string name = FunctionNameFromPath(path);
  std::printf("%s()\n", plat::U16ToUtf8(name).c_str());
  std::string onDisk = plat::ResolvePath(path);
  std::FILE* in = onDisk.empty() ? nullptr : std::fopen(onDisk.c_str(), "rb");
  if (!in) {
    std::printf("DOS Error %d opening '%s'\n", onDisk.empty() ? -ENOENT : -errno, path.c_str());
    return false;
  }
  std::vector<std::uint8_t> text;
  std::uint8_t buf[15360];
  // Stops once the limit is passed, so a huge file is not read whole: with full chunks, text ends
  // at 3 * 15360 = 46080 bytes.
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, in)) > 0 && long(text.size()) <= kMaxText;)
    text.insert(text.end(), buf, buf + got);
  // Has to be asked before fclose, after which the stream is gone.
  bool readFailed = std::ferror(in) != 0;
  std::fclose(in);
  if (long(text.size()) > kMaxText) {
    std::printf("File %s too big (max 32Kb)\n", path.c_str());
    return false;
  }
  if (readFailed) {
    std::printf("Read error\n");
    return false;
  }
  if (!Seek(0, SEEK_END)) return false;
  const long offset = std::ftell(lib_);
  // The name takes up to 512 bytes, so bytes 512 and 513 stay zero and end even the longest one.
  // The offset follows at 514 and the length at 518.
  std::uint8_t entry[kl::kEntrySize] = {};
  for (std::size_t i = 0; i < name.size(); ++i) Put16(entry + 2 * i, name[i]);
  Put32(entry + 514, static_cast<std::uint32_t>(offset));
  Put16(entry + 518, static_cast<std::uint16_t>(text.size()));
  // Goes back to fill the place kept for entry k, then returns to the end; without that last seek
  // the text would overwrite the entries that follow.
  if (!Seek(long(kl::kHeaderSize + kl::kEntrySize * std::size_t(k)), SEEK_SET) || !Write(entry, sizeof entry) ||
      !Seek(0, SEEK_END))
    return false;
  kl::Obfuscate(text.data(), text.size(), password_);
  if (!text.empty() && !Write(text.data(), text.size())) return false;
  ++files_;
  return true;
}

// Second pass: k moves on only for accepted lines, so the k-th of them fills the k-th place. The
// first file that fails ends the build.
bool Builder::WriteTexts() {
  std::string line;
  std::size_t length = 0;
  for (int k = 0; k < count_ && list_.ReadLine(&line, &length);) {
    if (Skipped(line, length)) continue;
    if (!AddFunction(k, line)) return false;
    ++k;
  }
  return std::fflush(lib_) == 0 || WriteError();
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  std::fprintf(stderr, "%s v5.0\n\n", kProgram);
  if (argc < 3) {
    std::printf("Use: %s listfile name%s [pwd]\n", kProgram, kExtension);
    return 1;
  }
  // The list is opened before the library is created, so a wrong list name leaves an existing
  // library as it was.
  LibraryListReader list;
  std::string listPath = plat::ResolvePath(argv[1]);
  if (listPath.empty() || !list.Open(listPath)) {
    std::printf("Cannot open %s\n", argv[1]);
    return 1;
  }
  if (std::strlen(argv[2]) > kMaxLibraryName) {
    std::printf("File name too long %s\n", argv[2]);
    return 1;
  }
  std::string path = argv[2];
  if (path.find('.') == std::string::npos) path += kExtension;
  if (std::string onDisk = plat::ResolveForCreate(path); !onDisk.empty()) path = onDisk;
  std::FILE* lib = std::fopen(path.c_str(), "w+b");
  if (!lib) {
    std::printf("DOS Error %d creating %s\n", -errno, path.c_str());
    return 1;
  }
  std::u16string password = argc > 3 ? plat::Utf8ToU16(argv[3]) : std::u16string();
  if (password.size() > klbuild::kMaxPassword) password.resize(klbuild::kMaxPassword);
  Builder builder(list, lib, password);
  bool ok = builder.WriteIndexPlaces() && builder.WriteHeader() && builder.WriteTexts();
  // Closes the file even after a failure, as it must be closed before it is removed, but reports a
  // write error only if none came before.
  if (std::fclose(lib) != 0 && ok) {
    std::printf("Write error\n");
    ok = false;
  }
  // A partial library is not kept.
  if (!ok) {
    std::remove(path.c_str());
    return 1;
  }
  std::printf("%d files\n", builder.Files());
  return 0;
}
