/*
 * Reads a library's header and index into memory and fetches entry texts from the still open file
 * on demand. Load closes whatever was open, takes the new file and runs ReadIndex, which picks the
 * layout from the magic and then reads the index rows that follow the header. The count, entry and
 * text queries need that open file and explain a failure in the last error text, which Close
 * leaves in place. Texts come back as stored, so the caller unmasks them with the password.
 */
#include "kl/klfile.h"

#include <algorithm>
#include <cstdarg>

namespace {

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// NUL-terminated UTF-16LE text of at most units code units.
std::u16string wideText(const std::uint8_t* p, std::size_t units) {
  std::u16string s;
  for (std::size_t i = 0; i < units; ++i) {
    char16_t c = le16(p + 2 * i);
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

std::u16string narrowText(const std::uint8_t* p, std::size_t bytes) {
  std::u16string s;
  for (std::size_t i = 0; i < bytes && p[i] != 0; ++i) s.push_back(p[i]);
  return s;
}

}  // namespace

// Cuts the text to 512 characters and returns false, so a bool method can set the error and fail
// in one statement; GetEntrySize adds a comma and -1 for its int result.
bool CKlFile::SetError(const char* format, ...) {
  char buf[513];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  lastError_ = buf;
  return false;
}

// The file belongs to this object even when loading fails: it is closed then, and the caller must
// not close it again. Clearing the error first lets a null file get the general message.
bool CKlFile::Load(std::FILE* file) {
  Close();
  file_ = file;
  lastError_.clear();
  if (!file_ || !ReadIndex()) {
    if (lastError_.empty()) SetError("Library Load() fails.");
    std::string reason = lastError_;
    Close();
    lastError_ = reason;
    return false;
  }
  return true;
}

bool CKlFile::ReadIndex() {
  if (!file_) return SetError("Error: File is not open.\n");
  std::uint8_t raw[kl::kHeaderSize];
  // Both layouts take 68 bytes here, which leaves the stream at the first index row. The older
  // layout uses just the first 36 of them.
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fread(raw, 1, sizeof raw, file_) != sizeof raw)
    return SetError("Error in reading the KL header.\n");
  header_ = {};
  header_.magic = le16(raw);
  header_.count = static_cast<std::int16_t>(le16(raw + 2));
  if (header_.magic == kl::kMagic) {
    oldLayout_ = false;
    for (int i = 0; i < 16; ++i) {
      header_.key[i] = le16(raw + 4 + 2 * i);
      header_.password[i] = le16(raw + 36 + 2 * i);
    }
  } else if (header_.magic == kl::kMagicOld) {
    oldLayout_ = true;
    for (int i = 0; i < 16; ++i) {
      header_.key[i] = raw[4 + i];
      header_.password[i] = raw[20 + i];
    }
  } else {
    SetError("Error: There is no KL Signature.\n");
    std::string keep = lastError_;
    Close();
    lastError_ = keep;
    return false;
  }
  if (!readIndexEntries()) {
    std::string keep = lastError_;
    Close();
    lastError_ = keep;
    return false;
  }
  return true;
}

bool CKlFile::readIndexEntries() {
  entries_.clear();
  std::size_t size = oldLayout_ ? kl::kEntrySizeOld : kl::kEntrySize;
  std::vector<std::uint8_t> raw(size);
  // Goes on from where the header read stopped, so nothing may move the stream in between. A count
  // of zero or less gives an empty index.
  for (int n = 0; n < header_.count; ++n) {
    if (std::fread(raw.data(), 1, size, file_) != size)
      return SetError("Error: Read KL Index fails.\n");
    kl::KlEntry e;
    if (oldLayout_) {
      e.name = narrowText(raw.data(), 32);
      e.offset = le32(raw.data() + 32);
      e.length = le16(raw.data() + 36);
    } else {
      // In this 528-byte row the 257 name units fill bytes 0 to 513, the offset 514 to 517 and the
      // length 518 and 519.
      e.name = wideText(raw.data(), 257);
      e.offset = le32(raw.data() + 514);
      e.length = le16(raw.data() + 518);
    }
    entries_.push_back(std::move(e));
  }
  return true;
}

int CKlFile::GetCount() {
  if (!file_) {
    SetError("Error: File is not open.\n");
    return -1;
  }
  return static_cast<int>(entries_.size());
}

// The pointer is good until the index is read again or the file is closed, since both clear the
// vector.
const kl::KlEntry* CKlFile::GetEntry(int n) {
  if (!file_) {
    SetError("Error: Library is not open, cannot get library name.");
    return nullptr;
  }
  if (n < 0 || n >= static_cast<int>(entries_.size())) {
    SetError("Error: Invalid KL Index %i.\n", n);
    return nullptr;
  }
  return &entries_[static_cast<std::size_t>(n)];
}

int CKlFile::GetEntrySize(int n) {
  if (!file_) return SetError("Error: File is not open.\n"), -1;
  if (n < 0 || n >= static_cast<int>(entries_.size()))
    return SetError("Error: Invalid KL Index %i.\n", n), -1;
  return entries_[static_cast<std::size_t>(n)].length;
}

bool CKlFile::ReadEntry(int n, void* buffer, std::size_t capacity, std::size_t* size) {
  if (!file_) return SetError("Error: File is not open for current operation.\n");
  if (n < 0 || n >= static_cast<int>(entries_.size()))
    return SetError("Error: Invalid KL Index %i.\n", n);
  const kl::KlEntry& e = entries_[static_cast<std::size_t>(n)];
  if (capacity == 0) {
    if (size) *size = e.length + 2u;
    return true;
  }
  if (!buffer || capacity < 2) return SetError("Error: Bad Write Buffer.\n");
  // Two bytes are held back for the closing zero: capacity 5 with length 6 reads 3 bytes. The size
  // reported is then 3, without the zero, unlike the answer for capacity 0.
  std::size_t count = std::min<std::size_t>(capacity - 2, e.length);
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (std::fseek(file_, static_cast<long>(e.offset), SEEK_SET) != 0 ||
      std::fread(out, 1, count, file_) != count)
    return SetError("Error: Reading Data into Buffer.\n");
  out[count] = 0;
  out[count + 1] = 0;
  if (size) *size = count;
  return true;
}

const kl::KlHeader* CKlFile::GetHeader() {
  if (!file_) {
    SetError("Error: File is not open.\n");
    return nullptr;
  }
  return &header_;
}

void CKlFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  header_ = {};
  entries_.clear();
  oldLayout_ = false;
}
