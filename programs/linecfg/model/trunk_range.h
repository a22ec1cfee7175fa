// Trunk ranges: the LineAssignment rows (one per trunk) merged into ranges
// of consecutive trunks with one program type and program, and the rules a
// range must keep before it is taken into the model.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linedb/line_config.h"

namespace linecfg {

struct TrunkRange {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::string programType;
  std::string program;  // for the "Fixed" type only, else empty
  bool operator==(const TrunkRange&) const = default;
};

// Rows in table order; a row continues the range before it when its number
// is one more than the range's last and its type and program are the same.
std::vector<TrunkRange> MergeTrunkRows(const std::vector<linedb::LineRow>& rows);
// One row per trunk, range by range, ascending within a range.
std::vector<linedb::LineRow> TrunkRows(const std::vector<TrunkRange>& ranges);

// A new range: one trunk after the highest last trunk (0 with no ranges).
TrunkRange ProposeTrunkRange(const std::vector<TrunkRange>& ranges);

// A refusal: the box's text and caption.
struct RuleError {
  std::string text;
  std::string caption;
  bool operator==(const RuleError&) const = default;
};

inline constexpr const char kProgramRequired[] =
    "A program is required.\nPlease select a program before continuing.\nIf no programs are available, it means "
    "none have been added to the project.";
inline constexpr const char kMissingProgramCaption[] = "Missing Program Error";

// The checks of the range dialog's OK, in order: first not above last, a
// program for the "Fixed" type ('program' empty when none is selected), no
// trunk shared with any range of 'ranges' but the one at 'self' (the edited
// range's position; none for a new range).
std::optional<RuleError> CheckTrunkRange(const TrunkRange& entered, const std::vector<TrunkRange>& ranges,
                                         std::optional<std::size_t> self);

// The list line of a range: "0001 - 0004\tFixed\tSales".
std::string TrunkRangeLine(const TrunkRange& range);

}  // namespace linecfg
