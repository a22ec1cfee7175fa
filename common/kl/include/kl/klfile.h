// CKlFile: reader of function libraries (.kl), a header, an index of named
// entries and the entries' source texts.
//
//   std::FILE* f = std::fopen(path, "rb");
//   CKlFile kl; if (!kl.Load(f)) report(kl.GetLastErrorText());   // takes f
//   for (int n = 0; n < kl.GetCount(); ++n) kl.GetEntry(n)->name ...
//   kl.ReadEntry(n, buf, capacity, &size);   // text + 16-bit zero
//   CKlFile lib; lib.Open("funcs");          // funcs.KL, by name
//
// The 8-bit layout of older libraries is widened to the current one on
// reading. Every method sets the last error text when it fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kl {

constexpr std::uint16_t kMagic = 0x6756;
constexpr std::uint16_t kMagicOld = 0x6755;
constexpr std::size_t kHeaderSize = 68;
constexpr std::size_t kEntrySize = 528;
constexpr std::size_t kEntrySizeOld = 46;

struct KlHeader {
  std::uint16_t magic = 0;
  std::int16_t count = 0;
  char16_t key[16] = {};
  char16_t password[16] = {};
};

struct KlEntry {
  std::u16string name;
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
};

}  // namespace kl

class CKlFile {
 public:
  CKlFile() = default;
  ~CKlFile() { Close(); }
  CKlFile(const CKlFile&) = delete;
  CKlFile& operator=(const CKlFile&) = delete;

  // Takes ownership of an open file and reads header and index.
  bool Load(std::FILE* file);
  // Opens a library by name (".KL" added to a name without a dot) and reads
  // header and index.
  bool Open(const char* name);
  // The entry's text offset; -1 when not open or out of range.
  std::int64_t GetOffset(int n);
  // True when the header carries a password (key block or password area).
  bool IsProtected();
  bool ReadIndex();
  int GetCount();
  const kl::KlEntry* GetEntry(int n);
  int GetEntrySize(int n);
  // capacity 0: *size := length + 2 only. Otherwise reads at most
  // capacity - 2 bytes and a 16-bit zero after them.
  bool ReadEntry(int n, void* buffer, std::size_t capacity, std::size_t* size);
  const kl::KlHeader* GetHeader();
  void Close();
  bool SetError(const char* format, ...);

  bool IsOpen() const { return file_ != nullptr; }
  bool WasOldLayout() const { return oldLayout_; }
  // The password as the header carries it unmasked; empty for none.
  std::u16string Password() const;
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string name) { fileName_ = std::move(name); }
  const std::string& GetLastErrorText() const { return lastError_; }
  const std::string& GetErrorText() const { return lastError_; }

 private:
  bool readIndexEntries();

  std::FILE* file_ = nullptr;
  kl::KlHeader header_;
  std::vector<kl::KlEntry> entries_;
  bool oldLayout_ = false;
  std::string fileName_;
  std::string lastError_;
};

namespace kl {
// The byte-wise exclusive-or obfuscation of entry texts with a library's
// password. Not encryption: it only keeps the text from plain view. The same
// call hides and reveals.
void Obfuscate(std::uint8_t* bytes, std::size_t count, const std::u16string& password);
}  // namespace kl
