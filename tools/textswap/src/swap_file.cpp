/*
 * Replaces text in one file by way of a temporary file. A run reads the whole file, picks the
 * 16-bit or the 8-bit path by the first two bytes, writes the result to the temporary and renames
 * it over the original only when something matched. A helper that fails shows the error box
 * itself, so its caller just returns false. The box takes the system error from errno, which is
 * therefore cleared at the start of a run and after each box.
 */
#include "swap_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/debug.h"
#include "platform/fdio.h"
#include "platform/path.h"
#include "platform/temp_file.h"
#include "platform/text.h"
#include "qel/build_stamp.h"
#include "swap_text.h"

namespace textswap {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "Search and Replace";
// Counted in UTF-16 units, and the limit itself is refused: 1023 units pass, 1024 do not.
constexpr std::size_t kMax8bit = 1024;

// A format with a single %s simply ignores 'b'. Text past 2047 characters is cut.
std::string fmt(const char* format, const std::string& a, const std::string& b = "") {
  char buf[2048];
  std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str());
  return buf;
}

// FF FE is the little-endian UTF-16 mark. A file of fewer than two bytes goes the 8-bit way.
bool has_bom(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
}

// The replaced bytes and the count; false after the error box.
bool replace_16(const std::string& bytes, const Job& job, std::string& out, int& count) {
  // The mark is kept as the first unit, so it comes out again with the text. Seven bytes give
  // three units, and the odd last byte is put back after the replacement.
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) | static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  auto r = replace_16bit(text, plat::Utf8ToU16(job.search), plat::Utf8ToU16(job.replacement));
  out.clear();
  for (char16_t c : r.text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  if (bytes.size() % 2) out.push_back(bytes.back());
  count = r.count;
  return true;
}

// Converts one argument for an 8-bit file. The first letter of 'what' picks the wording of the
// messages.
bool to_8bit(const std::string& utf8, const char* what, const Job& job, std::string& out) {
  std::u16string wide = plat::Utf8ToU16(utf8);
  if (wide.size() >= kMax8bit) {
    char n[16];
    std::snprintf(n, sizeof n, "%zu", kMax8bit);
    show_error(fmt(what[0] == 'S' ? "Search string '%s' is too long. Max = %s" : "Replace string '%s' is too long. Max = %s",
                   utf8, n), &job);
    return false;
  }
  out = plat::U16ToAnsi(wide);
  // Converting back must give the same text; a character with no 8-bit form would otherwise be
  // replaced by something else unnoticed.
  if (plat::AnsiToU16(out) != wide) {
    show_error(fmt(what[0] == 'S' ? "Search string '%s' contains unicode characters, but file '%s' is ASCII."
                                  : "Replace string '%s' contains unicode characters, but file '%s' is ASCII.",
                   utf8, job.file), &job);
    return false;
  }
  return true;
}

bool replace_8(const std::string& bytes, const Job& job, std::string& out, int& count) {
  std::string search, replacement;
  if (!to_8bit(job.search, "Search", job, search) || !to_8bit(job.replacement, "Replace", job, replacement)) return false;
  auto r = replace_8bit(bytes, search, replacement);
  out = std::move(r.text);
  count = r.count;
  return true;
}

// Puts the temporary file in the file's place, with the file's owner, group
// and permissions, made writable. One rename, so the file is never missing.
bool put_in_place(plat::TempFile& temp, const Job& job) {
  if (!temp.Finish(plat::Sync::Forced)) {
    show_error(fmt("Failed to write temporary file '%s'", temp.Path()), &job);
    return false;
  }
  std::error_code ec;
  fs::permissions(temp.Path(), fs::perms::owner_write, fs::perm_options::add, ec);
  if (ec) {
    // The filesystem call reports through 'ec', while the box reads errno. This failure is shown
    // but does not stop the rename.
    errno = ec.value();
    show_error(fmt("Cannot make '%s' writeable", job.file), &job);
  }
  // Copied before the call, so the message can name the temporary whatever state the call leaves
  // the object in.
  const std::string from = temp.Path();
  if (!temp.PutInPlace()) {
    show_error(fmt("Could not rename '%s' to '%s'", from, job.file), &job);
    return false;
  }
  return true;
}

}  // namespace

void show_error(const std::string& message, const Job* job) {
  // Saved first, because the library calls below may change errno.
  int err = errno;
  std::string text = message;
  if (err) {
    char line[64];
    std::snprintf(line, sizeof line, "    errno = %d (0x%x)", err, static_cast<unsigned>(err));
    text += line;
  }
  if (job) text += "\n\ntextswap.exe '" + job->search + "' '" + job->replacement + "' '" + job->file + "'";
  std::string stamp = QEL_BUILD_STAMP;
  text += "\n\nTimestamp: " + stamp.substr(stamp.find("Built ") + 6);
  MessageBox(0, text.c_str(), kTitle, err ? MB_ICONERROR : MB_ICONINFORMATION);
  // Keeps this error from showing up in a later box that has no system error of its own.
  errno = 0;
}

bool run(const Job& job) {
  errno = 0;
  if (job.search.empty()) {
    show_error("The search string is empty.", &job);
    return false;
  }
  // The file is read whole and only as a regular file: a FIFO named here
  // would never end.
  std::string bytes, result;
  if (!plat::ReadWholeFile(job.file, bytes)) {
    show_error(fmt("Open('%s') for read failed.", job.file), &job);
    return false;
  }
  // The temporary beside the file: private until it takes the file's place.
  plat::TempFile temp(job.file);
  if (!temp.Ok()) {
    const std::string folder = plat::DirName(job.file);
    show_error(fmt("Open('%s') for write failed.", folder.empty() ? "." : folder), &job);
    return false;
  }
  int count = 0;
  bool ok = has_bom(bytes) ? replace_16(bytes, job, result, count) : replace_8(bytes, job, result, count);
  // Goes to the temporary only, so a failed or short write leaves the original as it was.
  if (ok && plat::WriteFull(temp.Fd(), result.data(), result.size()) != long(result.size())) {
    show_error(fmt("Failed to write temporary file '%s'", temp.Path()), &job);
    ok = false;
  }
  if (!ok) return false;
  char summary[4096];
  std::snprintf(summary, sizeof summary, "%d translations from '%s' to '%s' on file '%s'.", count, job.search.c_str(),
                job.replacement.c_str(), job.file.c_str());
  if (job.verbose) MessageBox(0, summary, kTitle, MB_ICONINFORMATION);
  std::printf("%s\n", summary);
  // With no match the rename is skipped, and the file keeps its contents and its time.
  return count == 0 || put_in_place(temp, job);
}

}  // namespace textswap
