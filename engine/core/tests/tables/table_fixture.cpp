/*
 * Builds what the table tests work on and reads it back. A TableDir owns a fresh directory for its
 * lifetime, write_dbf composes a whole DBF image in one string before writing it under such a
 * path, and ntx_tool runs a Python script in a child process and collects its output.
 */
#include "table_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbf_table.h"
#include "ntx_index.h"

namespace fs = std::filesystem;

TableDir::TableDir() {
  std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
  std::string tmpl = base + "/qel-tables-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  // mkdtemp rewrites the X's in place, so it needs a writable, null-terminated buffer.
  buf.push_back(0);
  dir = mkdtemp(buf.data());
}

TableDir::~TableDir() {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

std::string TableDir::path(const std::string& name) const { return dir + "/" + name; }

void write_dbf(const std::string& path, const std::vector<FieldSpec>& fields,
               const std::vector<std::string>& records) {
  int recLen = 1;
  for (const auto& f : fields) recLen += f.width;
  // 32 bytes of file header, 32 for each field and 1 for the closing carriage return: two fields
  // give 97.
  int headerLen = 32 * static_cast<int>(fields.size()) + 33;
  std::string h(32, '\0');
  h[0] = 3;
  h[1] = 126, h[2] = 12, h[3] = 13;
  std::uint32_t n = static_cast<std::uint32_t>(records.size());
  std::memcpy(&h[4], &n, 4);
  // Both lengths are stored low byte first: a record length of 300 becomes 44, 1.
  h[8] = static_cast<char>(headerLen & 0xFF), h[9] = static_cast<char>(headerLen >> 8);
  h[10] = static_cast<char>(recLen & 0xFF), h[11] = static_cast<char>(recLen >> 8);
  for (const auto& f : fields) {
    std::string d(32, '\0');
    std::memcpy(&d[0], f.name.data(), std::min<std::size_t>(f.name.size(), 11));
    d[11] = f.type;
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    if (!f.indexRef.empty()) {
      std::memcpy(&d[22], f.indexRef.data(), f.indexRef.size());
      d[31] = 6;
    }
    h += d;
  }
  h += '\r';
  for (const auto& r : records) h += r;
  std::ofstream(path, std::ios::binary) << h;
}

int ntx_tool(const std::vector<std::string>& args, std::string* out) {
  std::string cmd = "python3 " + std::string(std::getenv("QEL_TEST_SOURCE_DIR")) + "/ntx_tool.py";
  // Single quotes keep spaces within one argument, so an argument must not contain a single quote.
  for (const auto& a : args) cmd += " '" + a + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  int rc = pclose(p);
  if (out) *out = text;
  // A child ended by a signal has no exit code and gives -1, as a failed popen does.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void setup_tables(int maxRecBytes) {
  DbfSettings d;
  d.maxRecBytes = maxRecBytes;
  dbf_setup(d);
  ntx_setup(NtxSettings());
}

std::string file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
