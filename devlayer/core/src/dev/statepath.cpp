// FindStatePath: depth-first search over a state table's event rows.
#include "velim/statepath.h"
#include <algorithm>
#include <string>
#include <vector>
#include "velim/enum_names.h"
#include "velim/errors.h"

namespace {

constexpr size_t kMaxPath = 32;

enum class Walk { Found, Exhausted, TooLong };

// The path holds the states from the start up to, but not including, the target, because From
// tests for the target before it pushes. Equal start and target thus give an empty path.
struct Search {
  const STATETABLEROW* rows;
  int rowCount;
  DEVSTATE to;
  std::vector<DEVSTATE> path;

  bool OnPath(DEVSTATE s) const { return std::find(path.begin(), path.end(), s) != path.end(); }

  // Tries the rows in table order, so the first path found wins, which need not be the shortest.
  // Skipping states already on the path breaks cycles.
  Walk From(DEVSTATE s) {
    if (s == to) return Walk::Found;
    if (path.size() == kMaxPath) return Walk::TooLong;
    path.push_back(s);
    for (int i = 0; i < rowCount; ++i) {
      const STATETABLEROW& r = rows[i];
      if (r.eCommand != COMMAND_NONE || r.eFrom != s || OnPath(r.eTo)) continue;
      const Walk w = From(r.eTo);
      // TooLong ends the whole search too. Found returns without the pop, which keeps the path for
      // FindStatePath.
      if (w != Walk::Exhausted) return w;
    }
    path.pop_back();
    return Walk::Exhausted;
  }
};

void ReportTooLong(DEVSTATE from, DEVSTATE to) {
  // Copied at once, because the names of unknown values share one buffer.
  const std::string a = StripPrefix(DevStateToStr(from));
  const std::string b = StripPrefix(DevStateToStr(to));
  ERRSTORE();
  Err_(1, "Internal error: OvStatePath too long %s->%s", a.c_str(), b.c_str());
}

}  // namespace

bool FindStatePath(const STATETABLEROW* rows, int rowCount, DEVSTATE from, DEVSTATE to,
                   DEVSTATE* path, int capacity, int* length, bool* found) {
  Search search{rows, rowCount, to, {}};
  const Walk w = search.From(from);
  if (w == Walk::TooLong) {
    ReportTooLong(from, to);
    return false;
  }
  *found = w == Walk::Found;
  *length = 0;
  if (*found) {
    *length = static_cast<int>(search.path.size());
    // *length keeps the full count: 5 states with capacity 3 give length 5 and 3 copied.
    const size_t n = std::min(search.path.size(), static_cast<size_t>(std::max(capacity, 0)));
    std::copy_n(search.path.begin(), n, path);
  }
  return true;
}
