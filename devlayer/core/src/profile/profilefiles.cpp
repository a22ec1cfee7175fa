// Profile.bin and Profile.str: reading, writing (temporary file renamed over
// the old one) and deleting. All numbers are little-endian int32.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include "platform/error.h"
#include "platform/fdio.h"
#include "platform/path.h"
#include "platform/temp_file.h"
#include "profilestore.h"
#include "velim/errors.h"

namespace {

// Reports of the file steps carry the profile module's base, those of the
// records' contents the store's.
#define FILE_ERRSTORE() ErrStore("profile", __LINE__)
#define STORE_ERRSTORE() ErrStore("ProfileStore", __LINE__)

// Also the record size on disk: depth at 0, 15 ids from 4, type at 64 and value at 68, 72 bytes in
// all. DecodeEntry and EncodeEntries rely on this layout, so a field added to PROFILEENTRY would
// put the size out of step with them.
constexpr size_t kEntrySize = sizeof(PROFILEENTRY);

// Built byte by byte, so the host's byte order does not matter: 2C 01 00 00 gives 44 + 256 = 300.
// The bytes widen to unsigned first, as shifting a high byte into an int's sign bit would
// overflow.
int32_t GetLE(const unsigned char* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

void PutLE(std::string& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                     static_cast<char>(u >> 24)};
  out.append(b, 4);
}

// Shortens a pointer for the %x fields of error texts; the result is no usable address.
unsigned Low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

std::string DiskPathOf(const char* name, bool forCreate) {
  const std::string n = plat::NormalizeSeparators(name);
  const std::string resolved = forCreate ? plat::ResolveForCreate(n) : plat::ResolvePath(n);
  return resolved.empty() ? n : resolved;
}

// Reads a file front to back in blocks. It keeps just the name pointer, so the name must outlive
// it. A failed open is reported by the constructor and shows in IsOpen(), which callers must check
// before reading; the destructor closes the file on early returns.
class InFile {
 public:
  InFile(const char* name, int openCode) : m_name(name) {
    m_fd = plat::OpenRegularFile(DiskPathOf(name, false), O_RDONLY);
    if (m_fd < 0) {
      plat::SetLastErrorFromErrno();
      FILE_ERRSTORE();
      Win32Err_(openCode, "CFileStream::OpenWin32Handle, CreateFile(\"%s\")", name);
    }
  }
  ~InFile() {
    if (m_fd >= 0) close(m_fd);
  }
  bool IsOpen() const { return m_fd >= 0; }

  // Reads through a buffer: a profile is thousands of small records.
  bool Read(void* buf, size_t n) {
    const long pos = m_pos;
    size_t got = 0;
    // A record may lie across two fills: 65536 bytes hold the 4-byte count, 910 records of 72 and
    // 12 bytes of the next, whose other 60 come after a Refill.
    while (got < n) {
      if (m_at == m_end && !Refill()) {
        Win32Err_(26, "ReadRegFile(%s, 0x%x, 0x%x, 0x%x)", m_name, static_cast<unsigned>(m_fd),
                  Low32(buf), static_cast<unsigned>(n));
        return false;
      }
      // Refill worked but brought nothing: the file has ended, and what is lacking is reported
      // below as a short read.
      if (m_at == m_end) break;
      const size_t take = std::min(n - got, m_end - m_at);
      std::memcpy(static_cast<char*>(buf) + got, m_buf.data() + m_at, take);
      m_at += take;
      got += take;
    }
    m_pos += static_cast<long>(got);
    if (got == n) return true;
    FILE_ERRSTORE();
    Err_(25, "Profile short read: Read %s pos %ld wanted %ld got %ld", m_name, pos,
         static_cast<long>(n), static_cast<long>(got));
    return false;
  }

  bool ReadInt(int32_t* v) {
    unsigned char b[4];
    if (!Read(b, 4)) return false;
    *v = GetLE(b);
    return true;
  }

  // Closes now to report a failing close as the warning given.
  void Close(int warnCode) {
    if (close(m_fd) != 0) {
      plat::SetLastErrorFromErrno();
      FILE_ERRSTORE();
      Warn_(warnCode, "CFileStream::CloseWin32Handle, GLE=0x%lx", static_cast<unsigned long>(GetLastError()));
    }
    m_fd = -1;
  }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;

  // False (with the error stored) on a failed read; at the end m_end stays m_at.
  bool Refill() {
    const long got = plat::ReadFull(m_fd, m_buf.data(), m_buf.size());
    if (got < 0) {
      plat::SetLastErrorFromErrno();
      FILE_ERRSTORE();
      return false;
    }
    m_at = 0;
    m_end = static_cast<size_t>(got);
    return true;
  }

  const char* m_name;
  int m_fd = -1;
  std::vector<char> m_buf = std::vector<char>(kBufferSize);
  size_t m_at = 0, m_end = 0;
  long m_pos = 0;  // bytes handed out
};

// A clean entry from a 72-byte record; false (not reported) for a depth
// outside 1 to 15.
bool DecodeEntry(const unsigned char* rec, PROFILEENTRY* e) {
  PROFILEENTRY raw{};
  raw.depth = GetLE(rec);
  // Checked before the loop, which would otherwise write past ids.
  if (raw.depth < 1 || raw.depth > PROFILE_MAX_DEPTH) return false;
  for (int i = 0; i < raw.depth; ++i) raw.ids[i] = GetLE(rec + 4 + 4 * i);
  int32_t type = GetLE(rec + 64);
  int32_t value = GetLE(rec + 68);
  if (type == REGTYPE_Bool) {
    // A Bool has its value in the first of the four bytes; the other three are ignored.
    value = rec[68];
  } else if (type != REGTYPE_Int && type != REGTYPE_Str) {
    // An unknown type does not fail the file: the entry stays, as Undefined with value 0.
    type = REGTYPE_Undefined;
    value = 0;
  }
  *e = MakeProfileEntry(raw, type, value);
  return true;
}

bool ReadEntries(InFile& in, CProfileStore::EntrySet& entries) {
  int32_t count = 0;
  if (!in.ReadInt(&count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    unsigned char rec[kEntrySize];
    if (!in.Read(rec, kEntrySize)) return false;
    PROFILEENTRY e;
    if (!DecodeEntry(rec, &e)) return false;
    // insert refuses an entry equivalent to one already read, so two records with the same path
    // make the file invalid.
    if (!entries.insert(e).second) {
      STORE_ERRSTORE();
      Err_(17, "Entry already exists, duplicate.");
      return false;
    }
  }
  return true;
}

bool ReadStrings(InFile& in, std::vector<std::string>& strings) {
  int32_t count = 0;
  if (!in.ReadInt(&count)) return false;
  char buf[CProfileStore::kMaxString + 1];
  for (int32_t i = 0; i < count; ++i) {
    int32_t len = 0;
    if (!in.ReadInt(&len)) return false;
    // Both length checks must come before the read, because buf has room for kMaxString characters
    // and a negative length would turn into a huge size_t.
    if (len > CProfileStore::kMaxString) {
      STORE_ERRSTORE();
      Err_(18, "String exceeds buffer size.");
      return false;
    }
    if (len < 0) {
      STORE_ERRSTORE();
      Err_(19, "Invalid string size=%ld.", static_cast<long>(len));
      return false;
    }
    if (len > 0 && !in.Read(buf, static_cast<size_t>(len))) return false;
    // Empty strings are added too, because a Str entry refers to its string by position. buf has
    // no terminator, hence the explicit length.
    strings.emplace_back(buf, static_cast<size_t>(len));
  }
  return true;
}

// Every Str entry must name a string of the file read with it.
bool CheckStringIndexes(const CProfileStore::EntrySet& entries, size_t stringCount) {
  for (const PROFILEENTRY& e : entries) {
    if (e.type == REGTYPE_Str && (e.value < 0 || static_cast<size_t>(e.value) >= stringCount)) {
      STORE_ERRSTORE();
      Err_(6, "String index out of range.");
      return false;
    }
  }
  return true;
}

std::string EncodeEntries(const CProfileStore::EntrySet& entries) {
  std::string out;
  out.reserve(4 + entries.size() * kEntrySize);
  PutLE(out, static_cast<int32_t>(entries.size()));
  for (const PROFILEENTRY& e : entries) {
    PutLE(out, e.depth);
    // Unused ids are written as 0 to fill the fixed record. Two entries make 4 + 2 * 72 = 148
    // bytes.
    for (int i = 0; i < PROFILE_MAX_DEPTH; ++i) PutLE(out, i < e.depth ? e.ids[i] : 0);
    PutLE(out, e.type);
    PutLE(out, e.type == REGTYPE_Bool ? (e.value & 0xFF) : e.value);
  }
  return out;
}

std::string EncodeStrings(const std::vector<std::string>& strings) {
  std::string out;
  PutLE(out, static_cast<int32_t>(strings.size()));
  for (const std::string& s : strings) {
    // A length and the bare characters, without terminator: "ab" and "" make 4 + 4 + 2 + 4 = 14
    // bytes with the count.
    PutLE(out, static_cast<int32_t>(s.size()));
    out += s;
  }
  return out;
}

bool WriteAll(int fd, const char* name, const std::string& data) {
  size_t done = 0;
  const long w = plat::WriteFull(fd, data.data(), data.size(), &done);
  if (w < 0) {
    plat::SetLastErrorFromErrno();
    FILE_ERRSTORE();
    Win32Err_(24, "WriteRegFile(%s, 0x%x, 0x%x, 0x%x)", name, static_cast<unsigned>(fd),
              Low32(data.data() + done), static_cast<unsigned>(data.size() - done));
    return false;
  }
  if (done < data.size()) {
    FILE_ERRSTORE();
    Err_(23, "Profile short write: File %s wanted %ld got %ld", name,
         static_cast<long>(data.size()), static_cast<long>(done));
    return false;
  }
  // The data must reach the disk before the caller renames the file; otherwise a power loss could
  // leave the final name on incomplete contents.
  if (fsync(fd) == 0) return true;
  plat::SetLastErrorFromErrno();
  FILE_ERRSTORE();
  Win32Err_(24, "WriteRegFile(%s, 0x%x, 0x%x, 0x%x)", name, static_cast<unsigned>(fd),
            Low32(data.data()), static_cast<unsigned>(data.size()));
  return false;
}

// Writes the whole file into its temporary; the caller puts it in place.
bool WriteTemp(const char* name, plat::TempFile& tmp, const std::string& data, int createCode, int closeCode) {
  if (!tmp.Ok()) {
    plat::SetLastErrorFromErrno();
    FILE_ERRSTORE();
    Win32Err_(createCode, "CFileStream::OpenWin32Handle, CreateFile(\"%s\")", name);
    return false;
  }
  // Finish runs after a failed write too. Its own failure is logged as a warning but still fails
  // the save, unlike InFile::Close, which cannot change the result of a load.
  bool ok = WriteAll(tmp.Fd(), name, data);
  if (!tmp.Finish(plat::Sync::Unforced)) {
    plat::SetLastErrorFromErrno();
    FILE_ERRSTORE();
    Warn_(closeCode, "CFileStream::CloseWin32Handle, GLE=0x%lx",
          static_cast<unsigned long>(GetLastError()));
    ok = false;
  }
  return ok;
}

bool RenameOver(const char* name, plat::TempFile& tmp, int code) {
  // Shares its code with the creation of the same file: 14 for Profile.bin, 15 for Profile.str.
  if (tmp.PutInPlace()) return true;
  plat::SetLastErrorFromErrno();
  FILE_ERRSTORE();
  Win32Err_(code, "CFileStream::OpenWin32Handle, CreateFile(\"%s\")", name);
  return false;
}

bool EnsureDirectory(const char* root) {
  const std::string dir = DiskPathOf(root, true);
  // mkdir makes the last level only, so the parent has to exist; a directory already there is
  // success.
  if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) return true;
  plat::SetLastErrorFromErrno();
  FILE_ERRSTORE();
  Win32Err_(29, "CreateDirectory(%s)", root);
  return false;
}

bool RemoveProfileFile(const char* name, int code) {
  // A file that is not there counts as deleted, so a profile can be created where none was.
  if (unlink(DiskPathOf(name, false).c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return true;
  plat::SetLastErrorFromErrno();
  FILE_ERRSTORE();
  Win32Err_(code, "DeleteFile(%s)", name);
  return false;
}

}  // namespace

// On failure entries and strings may be partly filled, so callers pass containers they can
// discard, as CProfileStore::Load does.
bool ReadProfileFiles(const ProfileFileNames& names, CProfileStore::EntrySet& entries,
                      std::vector<std::string>& strings) {
  InFile bin(names.bin, 8);
  if (!bin.IsOpen()) return false;
  InFile str(names.str, 9);
  if (!str.IsOpen()) return false;
  if (!ReadEntries(bin, entries)) {
    FILE_ERRSTORE();
    Err_(10, "Error reading Profile entries.");
    return false;
  }
  if (!ReadStrings(str, strings)) {
    FILE_ERRSTORE();
    Err_(11, "Error reading Profile string.");
    return false;
  }
  bin.Close(12);
  str.Close(13);
  return CheckStringIndexes(entries, strings.size());
}

// Both files are complete under temporary names before either replaces its
// old file, so a failed save leaves the previous profile whole.
bool WriteProfileFiles(const ProfileFileNames& names, const CProfileStore::EntrySet& entries,
                       const std::vector<std::string>& strings) {
  if (!EnsureDirectory(names.root)) return false;
  plat::TempFile bin(DiskPathOf(names.bin, true));
  if (!WriteTemp(names.bin, bin, EncodeEntries(entries), 14, 16)) return false;
  plat::TempFile str(DiskPathOf(names.str, true));
  return WriteTemp(names.str, str, EncodeStrings(strings), 15, 17) && RenameOver(names.str, str, 15) &&
         RenameOver(names.bin, bin, 14);
}

bool DeleteProfileFiles(const ProfileFileNames& names) {
  // Two statements, so that deleting Profile.str is tried even when Profile.bin could not be
  // deleted; joining the calls with && would skip it.
  const bool bin = RemoveProfileFile(names.bin, 30);
  const bool str = RemoveProfileFile(names.str, 31);
  return bin && str;
}
