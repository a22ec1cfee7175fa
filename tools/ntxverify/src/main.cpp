// ntxverify: checks an index against its table and reports every finding;
// exit status 1 when anything was found.
#include <cstdio>

#include "platform/process.h"
#include "report.h"
#include "verifier.h"

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  std::fprintf(stderr, "NTXVERIFY v5.0\n\n");
  ntxverify::Verifier v;
  ntxverify::set_up(argc, argv, v);
  ntxverify::open_index(v);
  ntxverify::pass1_structure(v);
  ntxverify::pass2_free_list(v);
  ntxverify::pass3_lookups(v);
  ntxverify::pass4_obsolete(v);
  int rc = ntxverify::summary(v);
  if (ntxverify::report_close()) return rc;
  std::fprintf(stderr, "Cannot write NTXVERIFY.ERR\n");
  return 1;
}
