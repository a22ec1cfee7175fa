/*
 * Makes a table and has the real ntxbuild index it, then decodes pages straight from the index
 * file's bytes in memory.
 */
#include "index_fixture.h"

#include <gtest/gtest.h>

#include "table_maker.h"
#include "testing/tool_run.h"

namespace tooltest {

using qeltest::ReadFile;
using qeltest::RunTool;
using qeltest::ToolRun;
using qeltest::WriteFile;

IndexedTable build_indexed(const std::string& dir, const std::vector<std::string>& keys, int width) {
  IndexedTable t{dir, "KEYS.DBF", "KEYS.NTX", keys};
  std::vector<std::vector<std::string>> recs;
  // NO holds the record number counted from 1, so keys[0] belongs to record 1.
  for (std::size_t i = 0; i < keys.size(); ++i) recs.push_back({std::to_string(i + 1), keys[i]});
  make_table(dir + "/" + t.table, {{"NO", 'N', 6}, {"KEY", 'C', width}}, recs);
  ToolRun r = RunTool("ntxbuild", {t.table, "key", t.index}, dir);
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  return t;
}

NtxNode IndexImage::node(std::uint32_t at) {
  NtxNode n;
  EXPECT_TRUE(ntx_decode(h(), page(at), n)) << at;
  return n;
}

std::uint32_t IndexImage::leftmost(int level) {
  std::uint32_t at = root();
  // Level 1 runs no step and gives the root; each further level goes down one page.
  for (int l = 1; l < level; ++l) {
    NtxNode n = node(at);
    // A page without items has only its right child to follow.
    at = n.count ? n.items[0].child : n.right;
  }
  return at;
}

IndexImage load_index(const std::string& path) { return {ReadFile(path)}; }
void save_index(const std::string& path, const IndexImage& img) { WriteFile(path, img.bytes); }

}  // namespace tooltest
