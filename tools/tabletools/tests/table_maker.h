// Tables for the tools' tests, written through the shared DBF layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tooltest {

struct FieldSpec {
  std::string name;
  char type;
  int width, decimals = 0;
};

// A table with the given fields and records (each record's field texts,
// padded with blanks; a leading '*' in 'deleted' marks deleted records).
void make_table(const std::string& path, const std::vector<FieldSpec>& fields,
                const std::vector<std::vector<std::string>>& records, const std::vector<bool>& deleted = {});

// Keys of a table of one C field of 'width', 'count' records: key n is
// derived from n so that every run gives the same table; every seventh key
// repeats an earlier one.
std::vector<std::string> sample_keys(std::size_t count, int width);

}  // namespace tooltest
