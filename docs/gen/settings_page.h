// The settings reference: the .pym key table and the keys of QEL.INI and
// Velim.INI with their meanings, from their tables.
#pragma once
#include <ostream>
#include <string>

namespace docgen {

// False, with the problem, when a key has no meaning, or a meaning no key.
bool WriteSettingsPage(std::ostream& out, std::string* problem);

}  // namespace docgen
