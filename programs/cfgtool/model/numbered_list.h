// Lists kept in numbered string keys (Const1..Const16, RLL1..RLL16 ...):
// entry i in key i + 1, the keys after the last entry empty.
#pragma once
#include <string>
#include <vector>

namespace cfgtool {

struct NumberedKeys {
  int firstRow;  // the StrRow of key 1; the others follow it
  int count;
};

// The non-empty values of the keys, in key order.
std::vector<std::string> ReadNumbered(const NumberedKeys& keys, bool defaults);
// Empties every key, then writes the entries in order; false when a write
// failed.
bool WriteNumbered(const NumberedKeys& keys, const std::vector<std::string>& entries);

// Where a sorted list holds 'entry': after the entries that sort before it
// or equal it, ignoring case.
void InsertSorted(std::vector<std::string>& entries, const std::string& entry);

enum class AddResult { Added, Empty, Full, Listed };
// Adds 'entry' unless it is empty, the list is full or it is listed already
// (ignoring case); sorted lists keep their order.
AddResult AddEntry(std::vector<std::string>& entries, const std::string& entry, int capacity, bool sorted);

// Constants: "name:value", the name before the first ':' and never empty.
struct Constant {
  std::string name, value;
};
bool SplitConstant(const std::string& entry, Constant& out);
// Replaces the entry named 'name' (exact) or adds "name:value"; false when
// that would make more than 'capacity' entries (the old entry is then gone).
bool SetConstant(std::vector<std::string>& entries, const std::string& name, const std::string& value, int capacity);

}  // namespace cfgtool
