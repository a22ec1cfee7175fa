/*
 * Translates between Cse symbols, their CSE_ names and the numeric codes of a type enum. CseTable
 * fills one map for each direction; Code goes from symbol through name to number, and CseName from
 * number to name.
 */
#include "comobject/cse.h"

#include <cstdio>
#include <iterator>

namespace {

// In the order of Cse.
constexpr const char* kSymbolNames[] = {
    "CSE_OPTTYPE",     "CSE_CREATEHIDDENWINDOWFAILED", "CSE_ORVEL",         "CSE_HANGUP",
    "CSE_OUTOFMEMORY", "CSE_WIN32",                    "CSE_NOTASYNCMODE",  "CSE_INVALIDSTATE",
    "CSE_INVALIDARG",  "CSE_TIMEOUT",                  "CSE_SAVELOG_FAILURE", "CSE_ASYNCEVENTSENABLED",
    "CSE_BUSY",        "CSE_NOTSYNCMODE",              "CSE_NOASYNCMETHOD", "CSE_ALREADYASSIGNED",
};
// CseSymbolName indexes without a check, so a symbol appended without a name must fail here.
static_assert(std::size(kSymbolNames) == static_cast<std::size_t>(Cse::AlreadyAssigned) + 1);

}  // namespace

const char* CseSymbolName(Cse symbol) { return kSymbolNames[static_cast<std::size_t>(symbol)]; }

CseTable::CseTable(const com::TypeEnum* codes) {
  if (!codes) return;
  for (const auto& [name, value] : codes->values) {
    names_.emplace(value, name);
    codes_.emplace(name, value);
  }
}

int CseTable::Code(Cse symbol) const {
  auto it = codes_.find(CseSymbolName(symbol));
  return it == codes_.end() ? -1 : it->second;
}

std::string CseTable::CseName(int code) const {
  auto it = names_.find(code);
  if (it != names_.end()) return it->second;
  char buf[24];
  // An unknown code is shown unsigned: -1 becomes CSE_4294967295.
  std::snprintf(buf, sizeof buf, "CSE_%u", static_cast<unsigned>(code));
  return buf;
}
