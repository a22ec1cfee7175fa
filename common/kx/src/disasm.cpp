/*
 * Turns compiled code bytes into text, one line per instruction. DisassembleOne gets the size from
 * InstructionLength first and formats only when it is nonzero, because the operand formatters read
 * without bounds checks of their own. OperandText picks a formatter by operand role and moves the
 * shared offset past the bytes used, so operands must be taken in encoding order. Disassemble
 * repeats this from offset 0, stepping by each length.
 */
#include "kx/disasm.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "kx/instruction.h"
#include "kx/opcodes.h"

namespace kx {
namespace {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  // Output past 127 characters is cut, so text of open length is appended outside this helper.
  char buf[128];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

// The 64-bit parameter lets a relative target before offset 0 print as negative.
std::string Target(std::int64_t t) {
  return t == 0xFFFFFFFFll ? std::string("@-1") : "@" + std::to_string(t);
}

std::string Quote(const std::uint8_t* p) {
  std::string s = "\"";
  for (; ReadU16(p) != 0; p += 2) {
    std::uint16_t c = ReadU16(p);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      s += static_cast<char>(c);
    } else {
      // Escapes one UTF-16 unit at a time, so a surrogate pair gives two escapes.
      s += Printf("\\u%04X", c);
    }
  }
  return s + "\"";
}

std::string ObjectCall(const std::uint8_t* p, bool get) {
  std::uint16_t w[7];
  for (int i = 0; i < 7; ++i) w[i] = ReadU16(p + 2 * i);
  std::string s = Printf("obj %u, dispid 0x%08X, type %u, args %u/%u/%u", w[0],
                         static_cast<unsigned>(w[1] | (w[2] << 16)), w[3], w[4], w[5], w[6]);
  const std::uint8_t* types = p + kObjectCallFixed;
  if (get) {
    // This extra word at byte 14 moves the types to byte 16.
    std::uint16_t to = ReadU16(types);
    s += to == 0xFFFF ? std::string(", target -") : ", target " + std::to_string(to);
    types += 2;
  }
  s += ", types (";
  for (unsigned i = 0; i < w[4]; ++i) s += (i ? " " : "") + std::to_string(ReadU16(types + 2 * i));
  return s + ")";
}

std::string Switch(const std::uint8_t* table, std::size_t base) {
  std::string s = "[";
  bool first = true;
  for (unsigned i = 0; i < kSwitchDefault; ++i) {
    std::uint16_t d = ReadU16(table + 2 * i);
    // Zero means no case. With the table at 100, entry 2 holding 40 prints as 2:@140.
    if (d == 0) continue;
    s += (first ? "" : " ") + std::to_string(i) + ":" + Target(base + d);
    first = false;
  }
  return s + "] default:" + Target(base + ReadU16(table + 2 * kSwitchDefault));
}

std::string JumpTable(const std::uint8_t* p) {
  std::int16_t n = ReadI16(p);
  std::string s = std::to_string(n) + ":";
  for (std::int16_t i = 0; i < n; ++i) s += " " + Target(ReadU32(p + 2 + 4 * i));
  return s;
}

// Text of one operand at byte offset at; advances at past it.
std::string OperandText(Operand o, const std::uint8_t* code, std::size_t& at) {
  const std::uint8_t* p = code + at;
  std::size_t n = OperandSize(o);
  std::string s;
  switch (o) {
    case Operand::Text: {
      s = Quote(p);
      // Starting at one unit counts the NUL too: a two-letter text takes 6 bytes.
      n = 2;
      while (ReadU16(p + n - 2) != 0) n += 2;
      break;
    }
    // The base is the field's own offset, not the instruction's: a field at 11 holding -5 gives
    // @6.
    case Operand::Rel: s = Target(static_cast<std::int64_t>(at) + ReadI16(p)); break;
    case Operand::Abs: s = Target(ReadU32(p)); break;
    case Operand::LineNr: s = std::to_string(ReadU32(p)); break;
    case Operand::SwitchTable: s = Switch(p, at); break;
    case Operand::ObjectCall:
    case Operand::ObjectGet: {
      bool get = o == Operand::ObjectGet;
      s = ObjectCall(p, get);
      // Three argument types make 22 bytes with the target word, 20 without.
      n = (get ? kObjectGetFixed : kObjectCallFixed) + 2 * ReadU16(p + kObjectArgCountAt);
      break;
    }
    case Operand::JumpTable:
      s = JumpTable(p);
      n = 2 + 4 * static_cast<std::size_t>(ReadI16(p));
      break;
    default:
      s = std::to_string(n == 1 ? p[0] : ReadU16(p));
      break;
  }
  at += n;
  return s;
}

}  // namespace

std::string DisassembleOne(const std::uint8_t* code, std::size_t size, std::size_t pos,
                           std::size_t* length) {
  std::size_t n = InstructionLength(code, size, pos);
  if (length) *length = n;
  if (n == 0) return {};
  const OpcodeInfo& info = kOpcodes[code[pos]];
  std::string line = Printf("%6zu ", pos) + std::string(info.name);
  std::size_t at = pos + 1;
  const char* sep = " ";
  for (Operand o : info.operands) {
    if (o == Operand::None) break;
    line += sep + OperandText(o, code, at);
    sep = ", ";
  }
  return line;
}

std::string Disassemble(const std::uint8_t* code, std::size_t size) {
  std::string out;
  for (std::size_t pos = 0; pos < size;) {
    std::size_t n = 0;
    std::string line = DisassembleOne(code, size, pos, &n);
    // With no length there is no next instruction start to resume from, so the listing ends here,
    // keeping the earlier lines.
    if (n == 0) return out + Printf("%6zu ?? %u\n", pos, code[pos]);
    out += line + "\n";
    pos += n;
  }
  return out;
}

}  // namespace kx
