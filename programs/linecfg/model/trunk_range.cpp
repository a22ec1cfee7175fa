/*
 * Converts between one database row per line and ranges of lines that share a program, and checks
 * a range before it is accepted. Both ends of a range belong to it. Merging and expanding are
 * opposites for rows in ascending order without repeats.
 */
#include "trunk_range.h"

#include <algorithm>

#include "linedb/line_schema.h"
#include "platform/text.h"

namespace linecfg {
namespace {

constexpr const char kLineRangeCaption[] = "Line Range Error";

// The INT32_MAX test comes first because adding 1 to that value would overflow.
bool Continues(const TrunkRange& range, const linedb::LineRow& row) {
  return range.last != INT32_MAX && row.number == range.last + 1 && row.programType == range.programType &&
         row.program == range.program;
}

// Shared ends count: 1-4 overlaps 4-8 but not 5-8. Both ranges must have first <= last.
bool Overlap(const TrunkRange& a, const TrunkRange& b) { return a.first <= b.last && b.first <= a.last; }

}  // namespace

std::vector<TrunkRange> MergeTrunkRows(const std::vector<linedb::LineRow>& rows) {
  std::vector<TrunkRange> ranges;
  for (const linedb::LineRow& row : rows) {
    if (!ranges.empty() && Continues(ranges.back(), row))
      ranges.back().last = row.number;
    else
      ranges.push_back({row.number, row.number, row.programType, row.program});
  }
  return ranges;
}

// The 64-bit counter can pass INT32_MAX, so a range ending there still stops.
std::vector<linedb::LineRow> TrunkRows(const std::vector<TrunkRange>& ranges) {
  std::vector<linedb::LineRow> rows;
  for (const TrunkRange& r : ranges)
    for (std::int64_t n = r.first; n <= r.last; ++n)
      rows.push_back({static_cast<std::int32_t>(n), r.programType, r.program});
  return rows;
}

// With 1-24 and 30-40 it proposes 41-41: gaps are not used. At INT32_MAX it stays there, and
// CheckTrunkRange then reports the overlap.
TrunkRange ProposeTrunkRange(const std::vector<TrunkRange>& ranges) {
  if (ranges.empty()) return {};
  std::int32_t highest = INT32_MIN;
  for (const TrunkRange& r : ranges) highest = std::max(highest, r.last);
  std::int32_t next = highest == INT32_MAX ? highest : highest + 1;
  return {next, next, {}, {}};
}

std::optional<RuleError> CheckTrunkRange(const TrunkRange& entered, const std::vector<TrunkRange>& ranges,
                                         std::optional<std::size_t> self) {
  // Tested first because Overlap relies on ordered ends.
  if (entered.first > entered.last)
    return RuleError{plat::Format("Trunk Range %d-%d is not valid.\nPlease correct the range before continuing.",
                                  entered.first, entered.last),
                     kLineRangeCaption};
  if (entered.programType == linedb::kFixedProgramType && entered.program.empty())
    return RuleError{kProgramRequired, kMissingProgramCaption};
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    // An edited range is not compared with its own stored copy.
    if (self && *self == i) continue;
    const TrunkRange& e = ranges[i];
    if (Overlap(entered, e))
      return RuleError{plat::Format("Trunk Range %d-%d overlapps Trunk Range %d-%d.\nPlease correct the range "
                                    "before continuing.",
                                    entered.first, entered.last, e.first, e.last),
                       kLineRangeCaption};
  }
  return std::nullopt;
}

// Pads to at least four digits, so 1-24 shows as "0001 - 0024"; longer numbers are not cut.
std::string TrunkRangeLine(const TrunkRange& range) {
  return plat::Format("%04d - %04d\t%s\t%s", range.first, range.last, range.programType.c_str(),
                      range.program.c_str());
}

}  // namespace linecfg
