// XML command grammars (GRAMMAR, RULE, L, P, O, RULEREF) as the engine's
// JSGF grammar, with the display forms their phrases ask for (P DISP="...").
#pragma once
#include <map>
#include <string>

namespace spasr {

struct JsgfGrammar {
  std::string text;                                  // the JSGF source
  std::map<std::string, std::string> displayOf;      // phrase (lower case) -> display form
};

// False with 'why' set for a file that cannot be read or is not such a grammar.
bool JsgfFromXmlFile(const std::string& path, JsgfGrammar* out, std::string* why);
bool JsgfFromXml(const std::string& xml, JsgfGrammar* out, std::string* why);

// The recognised words with display forms put in, longest phrases first.
std::string DisplayText(const JsgfGrammar& grammar, const std::string& words);

}  // namespace spasr
