// Programs chosen per calling (ANI) or dialled (DNIS) number, and the rules
// a number must keep before it is taken into the model.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "trunk_range.h"

namespace linecfg {

inline constexpr const char kAni[] = "ANI";
inline constexpr const char kDnis[] = "DNIS";

struct NumberAssignment {
  std::string numberType;     // "ANI", "DNIS"; others are kept but shown nowhere
  std::string displayNumber;  // as typed
  std::string dialledNumber;  // the digits of the display number
  std::string program;
  bool operator==(const NumberAssignment&) const = default;
};

// Sets the dialled number: the display number's characters that can be
// dialled, "0123456789abcd#*", in order.
void MakeTelephoneNumber(NumberAssignment& assignment);

// The position in 'numbers' of the assignment shown at 'line' of the page
// for 'numberType' (counting only that type), or none.
std::optional<std::size_t> AssignmentAtLine(const std::vector<NumberAssignment>& numbers,
                                            const std::string& numberType, std::size_t line);

// The checks of the number dialog's OK, in order: a number, a program
// ('program' empty when none is selected), and a number no other
// assignment of any type has ('self': the edited one's position).
std::optional<RuleError> CheckPhoneNumber(const std::string& displayNumber, const std::string& program,
                                          const std::vector<NumberAssignment>& numbers,
                                          std::optional<std::size_t> self);

// The list line of an assignment: "555-1212\tSales".
std::string NumberLine(const NumberAssignment& assignment);

}  // namespace linecfg
