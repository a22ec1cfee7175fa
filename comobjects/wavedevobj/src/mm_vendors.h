// Multimedia manufacturer identifiers and the registrants' names.
#pragma once

namespace wavedevobj {

// "Unknown vendor" for an identifier without a name.
const char* VendorName(int manufacturerId);

}  // namespace wavedevobj
