/*
 * Turns a party's attribute text into the listen-only flag of the record the conference device
 * takes, and that flag back into text.
 */
#include "party_attributes.h"

bool ListenOnlyIn(std::string_view attributes) { return attributes.find('L') != std::string_view::npos; }

const char* AttributesText(const CONFPARTYPARAMS& party) { return party.bListenOnly ? "L" : ""; }

CONFPARTYPARAMS PartyDescription(TECHTYPE tech, int techIndex, std::string_view attributes) {
  CONFPARTYPARAMS party{};
  party.eTechType = tech;
  party.iTechIndex = techIndex;
  party.bListenOnly = ListenOnlyIn(attributes);
  return party;
}
