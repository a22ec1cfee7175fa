// Current values of the key table: loading, getters and setters. One lock
// guards the values and the file writes; texts handed out are copies, or
// (setting_string_ref) kept alive until settings_free.
#include "settings/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ini.h"
#include "platform/text.h"
#include "settings_state.h"
#include "settings_table.h"

using namespace settings_table;

namespace settings_detail {

// Built on the first call, which C++ makes safe between threads, so it can be used before main()
// as well.
State& state() {
  static State s;
  return s;
}

// The vectors get their full size here and keep it, so a row that passed ValidInt, ValidBool or
// ValidStr is always a valid index.
State::State()
    : ints(kIntRowCount), bools(kBoolRowCount), strs(kStrRowCount) {
  ResetValues();
}

void State::ResetValues() {
  for (std::size_t i = 0; i < kIntRowCount; ++i) ints[i] = kIntRows[i].def;
  for (std::size_t i = 0; i < kBoolRowCount; ++i) bools[i] = kBoolRows[i].def;
  for (auto& s : strs) s.reset();
  // Frees the replaced texts too, which ends the life of every pointer handed out for them.
  retired.clear();
}

bool ValidInt(int row) { return row >= 0 && static_cast<std::size_t>(row) < kIntRowCount; }
bool ValidBool(int row) { return row >= 0 && static_cast<std::size_t>(row) < kBoolRowCount; }
bool ValidStr(int row) { return row >= 0 && static_cast<std::size_t>(row) < kStrRowCount; }

// Writes one value to the loaded file; nothing to do before a load.
bool WriteValue(State& s, const char* section, const char* key, const std::string& value) {
  if (s.file.empty()) return true;
  bool ok = WritePrivateProfileString(section, key, value.c_str(), s.file.c_str());
  // Only the first failure is kept until it is taken or a new file is loaded. EIO stands in when
  // errno is 0, so a failure is never recorded as "no error".
  if (!ok && !s.writeError) s.writeError = errno ? errno : EIO;
  // Comes after errno has been saved, since this call may change it.
  WritePrivateProfileString(nullptr, nullptr, nullptr, s.file.c_str());  // flush
  return ok;
}

// Returns at most kMaxText characters: the buffer has one more place for the terminator, and the
// returned count leaves that out. A value of 600 characters comes back as its first 511.
std::u16string ReadText(const char* section, const char* key, const char16_t* def,
                        const std::string& file) {
  char16_t buf[kMaxText + 1] = {};
  std::u16string s16 = plat::Utf8ToU16(section), k16 = plat::Utf8ToU16(key),
                 f16 = plat::Utf8ToU16(file);
  DWORD n = GetPrivateProfileStringW(s16.c_str(), k16.c_str(), def, buf, kMaxText + 1,
                                     f16.c_str());
  return std::u16string(buf, n);
}

}  // namespace settings_detail

using namespace settings_detail;

namespace {

// Lets the compiler check the arguments against the format. It needs a declaration of its own,
// since GCC does not accept an attribute after the parameter list of a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  // Cuts the message at 1023 characters; the buffer is terminated in either case.
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

// Overwrites every row, so a key that an earlier file had and this one lacks goes back to its
// default. The caller holds the lock and has already put the old texts aside.
void ReadRows(State& s) {
  const char* file = s.file.c_str();
  for (std::size_t i = 0; i < kIntRowCount; ++i) {
    const IntRowDef& r = kIntRows[i];
    s.ints[i] = static_cast<int>(GetPrivateProfileInt(r.section, r.key, r.def, file));
  }
  for (std::size_t i = 0; i < kBoolRowCount; ++i) {
    const BoolRowDef& r = kBoolRows[i];
    // Read as a number, so "2" is true and a word such as "yes", which has no digits, is false.
    s.bools[i] = GetPrivateProfileInt(r.section, r.key, r.def ? 1 : 0, file) != 0;
  }
  for (std::size_t i = 0; i < kStrRowCount; ++i) {
    const StrRowDef& r = kStrRows[i];
    std::u16string v = ReadText(r.section, r.key, r.def, s.file);
    // A text equal to the default is stored as null, which the getters take as "use the default".
    if (v == r.def)
      s.strs[i].reset();
    else
      s.strs[i] = std::make_unique<std::u16string>(std::move(v));
  }
}

// Reads the file into the table under the lock; the messages for the
// reporter are returned, since a reporter may read settings itself.
bool LoadLocked(const std::string& path, std::vector<std::string>& messages) {
  State& s = state();
  std::lock_guard lock(s.mu);
  bool ok = true;
  std::error_code ec;
  std::filesystem::path full = path.empty() ? std::filesystem::path()
                                            : std::filesystem::absolute(path, ec);
  // An empty path adds this message and then the "not found" one below, because clearing 'full'
  // leaves 'file' empty.
  if (path.empty() || ec) {
    messages.push_back(Format("GetFullPathName(%s), GetLastError=0x%lx", path.c_str(),
                              static_cast<unsigned long>(ec ? ec.value() : ENOENT)));
    full.clear();
    ok = false;
  }
  // Removes "." and ".." by working on the text alone, without looking at the disk.
  std::string file = full.lexically_normal().string();
  struct stat st;
  // A directory passes stat() but is not a regular file, so it is refused as well.
  if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    unsigned long err = file.empty() ? ENOENT : (errno ? errno : EISDIR);
    messages.push_back(Format("%s not found (GetLastError=0x%lx)",
                              file.empty() ? path.c_str() : file.c_str(), err));
    // The setters keep writing where they wrote: a file that could not be
    // read is never created behind the caller's back.
    return false;
  }
  // The load takes effect from here; every return above leaves the rows and the file name as they
  // were. A write error of the previous file is dropped with it.
  s.file = std::move(file);
  s.writeError = 0;
  // Must come before ReadRows, which replaces these pointers and would free texts that
  // setting_string_ref has handed out.
  for (auto& v : s.strs)
    if (v) s.retired.push_back(std::move(v));
  // Every row comes from one reading of the file.
  plat::IniReadBatch batch(s.file);
  ReadRows(s);
  return ok;
}

}  // namespace

bool settings_load(const std::string& path, const SettingsReporter& report) {
  std::vector<std::string> messages;
  bool ok = LoadLocked(path, messages);
  // The lock is released by now, so 'report' may call the getters. It must hold a function
  // whenever there is a message, since calling an empty std::function throws.
  for (const std::string& m : messages) report(m);
  return ok;
}

// Ends the life of every text handed out by setting_string_ref. The numbers, the booleans and the
// file name stay, so the setters go on writing to the same file.
void settings_free() {
  State& s = state();
  std::lock_guard lock(s.mu);
  for (auto& v : s.strs) v.reset();
  s.retired.clear();
}

int settings_take_write_error() {
  State& s = state();
  std::lock_guard lock(s.mu);
  return std::exchange(s.writeError, 0);
}

std::string settings_file_name() {
  State& s = state();
  std::lock_guard lock(s.mu);
  return s.file;
}

int setting_int(int row) {
  State& s = state();
  std::lock_guard lock(s.mu);
  return ValidInt(row) ? s.ints[row] : 0;
}

bool setting_bool(int row) {
  State& s = state();
  std::lock_guard lock(s.mu);
  return ValidBool(row) && s.bools[row];
}

// The pointer outlives the lock because a replaced text moves into 'retired' with its unique_ptr,
// which leaves the characters where they are. Defaults are literals and last as long as the
// program.
const char16_t* setting_string_ref(int row) {
  State& s = state();
  std::lock_guard lock(s.mu);
  if (!ValidStr(row)) return u"";
  return s.strs[row] ? s.strs[row]->c_str() : kStrRows[row].def;
}

// The copy is made after the lock has been released, which works only because replaced texts are
// kept until settings_free.
std::u16string setting_string_w(int row) { return setting_string_ref(row); }

std::string setting_string(int row) { return plat::U16ToUtf8(setting_string_w(row)); }

bool setting_set_int(int row, int value) {
  State& s = state();
  std::lock_guard lock(s.mu);
  if (!ValidInt(row)) return false;
  // The new value stays in memory even when the write fails; false then speaks of the file only.
  s.ints[row] = value;
  return WriteValue(s, kIntRows[row].section, kIntRows[row].key, std::to_string(value));
}

bool setting_set_bool(int row, bool value) {
  State& s = state();
  std::lock_guard lock(s.mu);
  if (!ValidBool(row)) return false;
  s.bools[row] = value;
  return WriteValue(s, kBoolRows[row].section, kBoolRows[row].key, value ? "1" : "0");
}

bool setting_set_string(int row, std::string_view text) {
  State& s = state();
  std::lock_guard lock(s.mu);
  if (!ValidStr(row)) return false;
  std::u16string v = plat::Utf8ToU16(text);
  const char16_t* current = s.strs[row] ? s.strs[row]->c_str() : kStrRows[row].def;
  // Setting the text a row already has does not touch the file, even if the file was changed by
  // other means since the load.
  if (v == current) return true;
  // The old text is kept, not freed, because a caller may still hold a pointer to it.
  if (s.strs[row]) s.retired.push_back(std::move(s.strs[row]));
  s.strs[row] = std::make_unique<std::u16string>(std::move(v));
  return WriteValue(s, kStrRows[row].section, kStrRows[row].key, std::string(text));
}

// The defaults are constant, so these three need no lock.
int setting_default_int(int row) { return ValidInt(row) ? kIntRows[row].def : 0; }
bool setting_default_bool(int row) { return ValidBool(row) && kBoolRows[row].def; }
std::string setting_default_string(int row) {
  return ValidStr(row) ? plat::U16ToUtf8(kStrRows[row].def) : std::string();
}
