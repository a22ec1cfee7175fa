// The keyword table (shared with the editors' colouring) and the block kinds
// of the nesting check.
#pragma once
#include "token.h"

#include <string_view>

namespace qelc {

enum class BlockKind { Plain, Opener, Closer };

struct Keyword {
  std::string_view name;
  Tok token;
  BlockKind kind;
  bool dollarCommand;  // may follow a $
};

// Exact, case-sensitive lookup; nullptr for a name that is no keyword.
const Keyword* findKeyword(std::string_view name);

// Name of a block token in nesting messages ("??" for the rest).
const char* nestingName(Tok t);

// The opener that a specific closer must close; Tok::Eof for end/enddec.
Tok openerFor(Tok closer);

}  // namespace qelc
