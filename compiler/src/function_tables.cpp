/*
 * Finds functions by name: builtins through a hash map over the constant kx table, plug-in
 * functions by a scan in load order. The map is built on the first lookup and is not freed, so the
 * row pointers it hands out stay valid. nameChecksum works on its own and touches neither table.
 */
#include "function_tables.h"

#include <iterator>
#include <unordered_map>

namespace qelc {
namespace {

const std::unordered_map<std::string_view, const BuiltinRow*>& index() {
  static const auto* map = [] {
    auto* m = new std::unordered_map<std::string_view, const BuiltinRow*>();
    m->reserve(std::size(kx::kBuiltinNames));
    for (const BuiltinRow& r : kx::kBuiltinNames) m->emplace(r.name, &r);  // the first row of a name wins
    return m;
  }();
  return *map;
}

}  // namespace

const BuiltinRow* BuiltinTable::find(std::string_view name) {
  auto it = index().find(name);
  return it == index().end() ? nullptr : it->second;
}

std::span<const BuiltinRow> BuiltinTable::rows() { return kx::kBuiltinNames; }

bool PluginTable::add(int kind, std::string name, std::uint16_t check) {
  if (rows_.size() >= kMaxFunctions) return false;
  rows_.push_back(Row{kind, std::move(name), check});
  return true;
}

int PluginTable::find(std::string_view name) const {
  for (std::size_t k = 0; k < rows_.size(); ++k)
    if (rows_[k].name == name) return static_cast<int>(k);
  return -1;
}

std::uint16_t nameChecksum(std::string_view name) {
  unsigned a = 0, b = 0;
  for (char c : name) {
    int byte = static_cast<signed char>(c);
    // For "ab", a goes 97, 195 and b goes 97, 292; 292 % 255 is 37, giving 37 * 256 + 195 = 9667.
    a = ((a + static_cast<unsigned>(byte)) & 0xFFFF) % 255;
    b += a;
  }
  return static_cast<std::uint16_t>(((b % 255) << 8) + a);
}

}  // namespace qelc
