#include "swap_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/debug.h"
#include "platform/text.h"
#include "qel/build_stamp.h"
#include "swap_text.h"

namespace textswap {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "Search and Replace";
constexpr std::size_t kMax8bit = 1024;

std::string fmt(const char* format, const std::string& a, const std::string& b = "") {
  char buf[2048];
  std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str());
  return buf;
}

// The temporary file: beside the file, so that it can take the file's place
// by a rename; the first free name SearchReplace<n>, created exclusively.
std::FILE* create_temp(const std::string& file, std::string& name) {
  fs::path dir = fs::path(file).parent_path();
  for (int n = 0; n < 100000; ++n) {
    name = (dir / ("SearchReplace" + std::to_string(n))).string();
    if (std::FILE* f = std::fopen(name.c_str(), "wbx")) return f;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

bool has_bom(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
}

// The replaced bytes and the count; false after the error box.
bool replace_16(const std::string& bytes, const Job& job, std::string& out, int& count) {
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

// Puts the temporary file in the file's place, keeping its permissions (made
// writable). One rename, so the file is never missing.
bool put_in_place(const std::string& temp, const Job& job) {
  std::error_code ec;
  fs::perms mode = fs::status(job.file, ec).permissions() | fs::perms::owner_write;
  fs::permissions(job.file, mode, ec);
  if (ec) {
    errno = ec.value();
    show_error(fmt("Cannot make '%s' writeable", job.file), &job);
  }
  fs::permissions(temp, mode, ec);
  if (std::rename(temp.c_str(), job.file.c_str()) != 0) {
    show_error(fmt("Could not rename '%s' to '%s'", temp, job.file), &job);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

void show_error(const std::string& message, const Job* job) {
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
  errno = 0;
}

bool run(const Job& job) {
  errno = 0;
  if (job.search.empty()) {
    show_error("The search string is empty.", &job);
    return false;
  }
  std::ifstream in(job.file, std::ios::binary);
  if (!in) {
    show_error(fmt("Open('%s') for read failed.", job.file), &job);
    return false;
  }
  std::string temp;
  std::FILE* out = create_temp(job.file, temp);
  if (!out) {
    show_error(fmt("Open('%s') for write failed.", temp), &job);
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  std::string bytes = all.str(), result;
  int count = 0;
  bool ok = has_bom(bytes) ? replace_16(bytes, job, result, count) : replace_8(bytes, job, result, count);
  if (ok && !result.empty() && std::fwrite(result.data(), 1, result.size(), out) != result.size()) {
    show_error(fmt("Failed to write temporary file '%s'", temp), &job);
    ok = false;
  }
  if (std::fclose(out) != 0 && ok) {
    show_error(fmt("Failed to write temporary file '%s'", temp), &job);
    ok = false;
  }
  if (!ok || count == 0) {
    std::remove(temp.c_str());
    if (!ok) return false;
  }
  char summary[4096];
  std::snprintf(summary, sizeof summary, "%d translations from '%s' to '%s' on file '%s'.", count, job.search.c_str(),
                job.replacement.c_str(), job.file.c_str());
  if (job.verbose) MessageBox(0, summary, kTitle, MB_ICONINFORMATION);
  std::printf("%s\n", summary);
  return count == 0 || put_in_place(temp, job);
}

}  // namespace textswap
