/*
 * Derives the diallable form of a number, finds assignments by their place on a page, and checks
 * an entry before it is accepted. Both number types share one list, so page lines and list
 * positions differ.
 */
#include "number_assignment.h"

#include <string_view>

namespace linecfg {
namespace {

constexpr std::string_view kDialChars = "0123456789abcd#*";
constexpr const char kNumberCaption[] = "Missing Phone Number Error";

}  // namespace

void MakeTelephoneNumber(NumberAssignment& assignment) {
  assignment.dialledNumber.clear();
  // "(555) 121-2" becomes "5551212"; capital letters are dropped as well, since the set holds only
  // a to d.
  for (char c : assignment.displayNumber)
    if (kDialChars.find(c) != std::string_view::npos) assignment.dialledNumber += c;
}

std::optional<std::size_t> AssignmentAtLine(const std::vector<NumberAssignment>& numbers,
                                            const std::string& numberType, std::size_t line) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i].numberType != numberType) continue;
    if (seen++ == line) return i;
  }
  return std::nullopt;
}

std::optional<RuleError> CheckPhoneNumber(const std::string& displayNumber, const std::string& program,
                                          const std::vector<NumberAssignment>& numbers,
                                          std::optional<std::size_t> self) {
  if (displayNumber.empty())
    return RuleError{"A phone number is required.\nPlease correct the phone number before continuing.",
                     kNumberCaption};
  if (program.empty()) return RuleError{kProgramRequired, kMissingProgramCaption};
  // The typed texts are compared, and an edited entry skips itself so that it can keep its number.
  for (std::size_t i = 0; i < numbers.size(); ++i)
    if ((!self || *self != i) && numbers[i].displayNumber == displayNumber)
      return RuleError{"This phone number is already assigned.\nPlease correct the phone number before continuing.",
                       kNumberCaption};
  return std::nullopt;
}

std::string NumberLine(const NumberAssignment& assignment) {
  return assignment.displayNumber + "\t" + assignment.program;
}

}  // namespace linecfg
