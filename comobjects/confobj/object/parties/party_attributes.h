// A party's attribute text as the customer writes it and as the conference
// device holds it. The only attribute is listen-only, written "L": the party
// hears the conference and is not heard.
#pragma once
#include "velim/confdev.h"

#include <string_view>

// A capital "L" anywhere in the text; every other character is ignored.
bool ListenOnlyIn(std::string_view attributes);
// "L" or "".
const char* AttributesText(const CONFPARTYPARAMS& party);
// The record the device takes: zeros but for the party's technology and the
// listen-only flag.
CONFPARTYPARAMS PartyDescription(TECHTYPE tech, int techIndex, std::string_view attributes);
