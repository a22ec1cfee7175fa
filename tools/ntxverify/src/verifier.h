// The state of one check of an index against its table.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dbf_layout.h"
#include "ntx_page.h"
#include "tabletools/ntx_routines.h"

namespace ntxverify {

struct Options {
  bool clipperFree = false;     // -f
  bool keysUnsorted = false;    // -k, or latched by the first unsorted pair
  std::vector<std::string> args;
  std::string table, field, index;
};

struct Verifier {
  Options opt;
  // The table.
  std::FILE* table = nullptr;
  DbfHeaderInfo header;
  long keyStart = 0;
  int keyWidth = 0;
  // The index: the routines' handle, and a plain one for passes 1 and 2.
  tabletools::NtxIndex ix;
  std::FILE* plain = nullptr;
  std::uint8_t ntxHeader[kNtxHeader] = {};
  long fileSize = 0, pageCount = 0;
  int keySize = 0, maxItems = 0, half = 0;
  // Walk state.
  long activePages = 0, keysSeen = 0;
  std::vector<std::uint8_t> prevKey;
  long prevRec = -1, prevPage = 0;
  int leafLevel = 0;   // 0 none yet, -1 a mismatch already reported
  long leafPage = 0;
  std::vector<bool> walked, dumped;
  // Pages whose keys the walk counted: a lookup that ends on another page
  // finds a key the walk did not see, which counts as missing.
  std::vector<bool> counted;
  // Counters.
  int pass1Errors = 0, errors = 0;
  long missing = 0, freePages = 0;

  int clipper_bits() const { return (opt.clipperFree ? 1 : 0) | (opt.keysUnsorted ? 2 : 0); }
};

[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Command line, table and field; exits with the message on every failure.
void set_up(int argc, char** argv, Verifier& v);
// The index header through the plain handle, then the routines' opening.
void open_index(Verifier& v);
void pass1_structure(Verifier& v);
void pass2_free_list(Verifier& v);
void pass3_lookups(Verifier& v);
void pass4_obsolete(Verifier& v);
// The closing lines; the exit status.
int summary(Verifier& v);

}  // namespace ntxverify
