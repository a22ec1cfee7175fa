// Directory listings: one dir_* search for the whole engine, one find_*
// search per task. Names starting with '.' count as hidden; directories and
// read-only files carry those attributes; there is no system or archive one.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "bi_file_table.h"
#include "engine/builtins.h"
#include "engine/task.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

// Lists directories for scripts by walking readdir and handing back the next entry that fits both
// the mask and the attribute letters, or "?" when none is left. A first call splits the pattern
// and opens the folder; each next call goes on from where that open directory stands. The dir_*
// calls share one search owned by the task that began it, while find_* searches are kept by task
// number. The directory stays open, even after the last hit, until an end call, a new dir_first,
// the task's release or the engine stop closes it.
struct Search {
  DIR* dir = nullptr;
  std::string folder, mask, letters;
  int owner = -1;
};

struct Attrs {
  bool hidden, directory, readOnly;
};

Search g_dir;
std::map<int, Search> g_finds;

bool open_search(Search& s, const std::string& pattern, const std::string& letters) {
  std::size_t cut = pattern.find_last_of("\\/");
  // "a/b*.c" gives folder "a" and mask "b*.c"; for "/x*" the cut is at 0, so one character is kept
  // and the folder is "/", not an empty name.
  s.folder = cut == std::string::npos ? "." : pattern.substr(0, cut == 0 ? 1 : cut);
  s.mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  s.letters = letters.substr(0, 8);
  s.dir = opendir(s.folder.c_str());
  return s.dir != nullptr;
}

void close_search(Search& s) {
  if (s.dir) closedir(s.dir);
  // The reset also puts the owner back to -1, which is what lets another task pass dir_owned.
  s = Search();
}

Attrs attrs_of(const Search& s, const char* name) {
  std::string path = s.folder + "/" + name;
  struct stat st {};
  // When stat fails, as on a link without a target, the entry counts as a file that is not
  // read-only.
  bool ok = stat(path.c_str(), &st) == 0;
  return {name[0] == '.', ok && S_ISDIR(st.st_mode), ok && plat::HasReadOnlyAttribute(path)};
}

bool dir_passes(const Attrs& a, const std::string& letters) {
  // Read-only plays no part here: 'r' passes the same entries as 'n'. 'd' adds directories, hidden
  // ones too, and 'h' adds hidden files but no hidden directories.
  bool plain = !a.hidden && !a.directory;
  for (char c : letters.empty() ? std::string("n") : letters) {
    if ((c == 'a' || c == 'n' || c == 'r' || c == 's') && plain) return true;
    if (c == 'd' && (plain || a.directory)) return true;
    if (c == 'h' && (plain || (a.hidden && !a.directory))) return true;
    if (c == 'v') bi_error("'v' (VOLID) not supported");
  }
  return false;
}

bool find_passes(const Attrs& a, const std::string& letters) {
  bool dirs = letters.find('d') != std::string::npos, files = letters.find('f') != std::string::npos;
  // 'd' or 'f' alone narrows the kind; both or neither leave it open. The default "fnra" therefore
  // lists files only, and a hidden file shows up only if it is read-only.
  if (dirs != files && a.directory != dirs) return false;
  for (char c : letters) {
    switch (c) {
      case 'h': if (a.hidden) return true; break;
      case 'r': if (a.readOnly) return true; break;
      case 'n': if (!a.hidden && !a.readOnly) return true; break;
      case 'a': case 's': case 'd': case 'f': break;
      default: bi_error("'%c' not supported", c); return false;
    }
  }
  return false;
}

// The next entry that matches the mask and passes the filter, or "?".
void next_entry(Search& s, bool (*passes)(const Attrs&, const std::string&)) {
  while (dirent* e = s.dir ? readdir(s.dir) : nullptr) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    if (fnmatch(s.mask.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    if (passes(attrs_of(s, e->d_name), s.letters)) return bi_ret_utf8(e->d_name);
  }
  bi_ret_utf8("?");
}

bool dir_owned() {
  if (g_dir.owner >= 0 && g_dir.owner != g_cur_task_nr) {
    bi_error("007 Another task using directory");
    bi_ret_utf8("?");
    return false;
  }
  return true;
}

void dir_first() {
  if (!dir_owned()) return;
  close_search(g_dir);
  // Set after close_search, which clears the owner, and before the open, so the task holds the
  // search even if the folder cannot be opened.
  g_dir.owner = g_cur_task_nr;
  if (!open_search(g_dir, bi_arg_utf8(0), bi_arg_ansi(1))) return bi_ret_utf8("?");
  next_entry(g_dir, dir_passes);
}

void dir_next() {
  if (!dir_owned()) return;
  next_entry(g_dir, dir_passes);
}

void dir_end() {
  if (!dir_owned()) return;
  close_search(g_dir);
  bi_ret_empty();
}

void find_first() {
  auto it = g_finds.find(g_cur_task_nr);
  if (it != g_finds.end()) {
    bi_error("Open find present for current task");
    return bi_ret_utf8("?");
  }
  std::string letters = plat::Lower(g_call.argc > 1 ? bi_arg_ansi(1) : std::string());
  Search& s = g_finds[g_cur_task_nr];
  s.owner = g_cur_task_nr;
  if (!open_search(s, bi_arg_utf8(0), letters.empty() ? "fnra" : letters)) return bi_ret_utf8("?");
  next_entry(s, find_passes);
}

void find_next() {
  auto it = g_finds.find(g_cur_task_nr);
  if (it == g_finds.end()) {
    bi_error("No open find present for current task");
    return bi_ret_utf8("?");
  }
  next_entry(it->second, find_passes);
}

void find_end() {
  dir_release_task(-2 - g_cur_task_nr);
  bi_ret_empty();
}

}  // namespace

// A task's find search; -2 - n closes only the find search of task n.
void dir_release_task(int taskNr) {
  // For task 3 find_end passes -5, which turns back into 3; task 0 is reached by -2.
  int n = taskNr <= -2 ? -2 - taskNr : taskNr;
  auto it = g_finds.find(n);
  if (it != g_finds.end()) {
    close_search(it->second);
    g_finds.erase(it);
  }
  if (taskNr >= 0 && g_dir.owner == taskNr) close_search(g_dir);
}

void dir_stop() {
  close_search(g_dir);
  for (auto& [n, s] : g_finds) close_search(s);
  g_finds.clear();
}

void register_dir_builtins() {
  bi_register({
      {Builtin::dir_first, dir_first}, {Builtin::dir_next, dir_next}, {Builtin::dir_end, dir_end},
      {Builtin::find_first, find_first}, {Builtin::find_next, find_next},
      {Builtin::find_end, find_end},
  });
}
