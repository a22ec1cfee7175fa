// The settings reference: the .pym key table and the keys of QEL.INI and
// Velim.INI, from their tables.
#pragma once
#include <ostream>

namespace docgen {

void WriteSettingsPage(std::ostream& out);

}  // namespace docgen
