/*
 * Generates a large test program as text, in one of two languages with the same structure, so that
 * their compilers can be compared on like work. generateProgram writes the global variables, then
 * one call per function, then the functions themselves. The text depends only on the arguments, so
 * repeated runs get identical input.
 */
#include "program_generator.h"

namespace qelbench {
namespace {

constexpr int kLinesPerFunction = 40;
constexpr int kGlobals = 200;

// The index wraps at kGlobals, so var(205) is "g5" and any non-negative number names a declared
// variable.
std::string var(int k) {
  std::string name = "g";
  name += std::to_string(k % kGlobals);
  return name;
}

// One function of kLinesPerFunction lines.
void function(std::string& out, int n, bool lua) {
  std::string f = "fn" + std::to_string(n);
  // The offsets give each function three different globals, wrapping near the end: function 195
  // uses g195, g2 and g8.
  std::string a = var(n), b = var(n + 7), c = var(n + 13);
  if (lua) {
    out += "function " + f + "(p, q)\n";
    out += "  local r = \"\"\n";
    out += "  local i = 0\n";
    for (int k = 0; k < 4; ++k) {
      out += "  if " + a + " > " + std::to_string(k) + " and p ~= q then\n";
      out += "    " + b + " = " + c + " .. \"text " + std::to_string(k) + "\"\n";
      out += "  else\n";
      out += "    " + c + " = (" + a + " + 12) * 3 - p / 2\n";
      out += "  end\n";
    }
    out += "  while i < 10 do\n    i = i + 1\n    " + a + " = " + a + " + i\n  end\n";
    out += "  for j = 1, 5 do\n    r = r .. j\n  end\n";
    for (int k = 0; k < 10; ++k)
      out += "  " + var(n + k) + " = string.len(" + var(n + k + 1) + ") + " + std::to_string(k) + "\n";
    out += "  return p + q .. r\nend\n";
    return;
  }
  // Mirrors the Lua branch line for line, so a change to one has to be made in the other to keep
  // the programs comparable. Unlike there, 'i' is not local here but the variable generateProgram
  // declares.
  out += "func " + f + "(p, q)\n";
  out += "dec var r : 40; enddec\n";
  out += "  i = 0;\n";
  for (int k = 0; k < 4; ++k) {
    out += "  if (" + a + " > " + std::to_string(k) + " and p <> q)\n";
    out += "    " + b + " = " + c + " & \"text " + std::to_string(k) + "\";\n";
    out += "  else\n";
    out += "    " + c + " = (" + a + " + 12) * 3 - p / 2;\n";
    out += "  endif\n";
  }
  out += "  while (i < 10)\n    i++;\n    " + a + " += i;\n  endwhile\n";
  out += "  for (j = 1; j <= 5; j++)\n    r = r & j;\n  endfor\n";
  for (int k = 0; k < 10; ++k)
    out += "  " + var(n + k) + " = length(" + var(n + k + 1) + ") + " + std::to_string(k) + ";\n";
  out += "  return p + q & r;\nendfunc\n";
}

}  // namespace

std::string generateProgram(int lines, bool lua) {
  std::string out;
  // A rough guess of 32 bytes per line that saves reallocations; a longer text still grows as
  // needed.
  out.reserve(static_cast<size_t>(lines) * 32);
  // Whole-number division: fewer than 40 lines give a program with globals but no functions.
  int functions = lines / kLinesPerFunction;
  if (lua) {
    for (int k = 0; k < kGlobals; ++k) out += var(k) + " = \"\"\n";
    out += "i = 0\nj = 0\n";
  } else {
    out += "dec\n";
    for (int k = 0; k < kGlobals; ++k) out += "  var " + var(k) + " : 40;\n";
    out += "  var i : 10, j : 10;\nenddec\nprogram\n";
  }
  for (int n = 0; n < functions; ++n) {
    out += lua ? "fn" + std::to_string(n) + "(1, 2)\n"
               : "  fn" + std::to_string(n) + "(1, 2);\n";
  }
  if (!lua) out += "endprogram\n";
  for (int n = 0; n < functions; ++n) function(out, n, lua);
  return out;
}

}  // namespace qelbench
