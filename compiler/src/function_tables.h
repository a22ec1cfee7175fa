// The builtin table (engine builtins with their argument ranges) and the
// plug-in function table that loaded plug-in libraries add rows to.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/builtins.h"

namespace qelc {

using BuiltinRow = kx::BuiltinName;

class BuiltinTable {
 public:
  // Exact, case-sensitive lookup; nullptr when the name is no builtin.
  static const BuiltinRow* find(std::string_view name);
  static std::span<const BuiltinRow> rows();
};

// Plug-in rows in load order; a function's number is its position.
class PluginTable {
 public:
  static constexpr int kVarArgs = -1;
  static constexpr std::size_t kMaxFunctions = 8192;

  struct Row {
    int kind;  // argument count, or kVarArgs; start/exit functions have -2 / -3
    std::string name;
    std::uint16_t check;
  };

  // False when the table is full.
  bool add(int kind, std::string name, std::uint16_t check);
  // Position of the first row with that name, or -1.
  int find(std::string_view name) const;
  const Row& row(int number) const { return rows_[static_cast<std::size_t>(number)]; }
  std::size_t size() const { return rows_.size(); }

 private:
  std::vector<Row> rows_;
};

// Name check value of a plug-in row: Fletcher-16 over the name's bytes, each
// byte sign-extended.
std::uint16_t nameChecksum(std::string_view name);

}  // namespace qelc
