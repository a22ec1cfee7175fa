/*
 * Emits the instruction stream byte by byte into a CodeSpool, low byte first. op() starts an
 * instruction and writes any pushfile or line mark it needs ahead of the opcode; the operand
 * writers then append behind it. Backward jumps go through relTo(), while forward ones reserve a
 * field with relPlaceholder() and fill it later with patchRel().
 */
#include "code_buffer.h"

#include "text_util.h"

namespace qelc {

void CodeBuffer::u16(unsigned v) {
  code_.append(static_cast<std::uint8_t>(v));
  code_.append(static_cast<std::uint8_t>(v >> 8));
}

void CodeBuffer::u32(std::uint32_t v) {
  for (int k = 0; k < 4; ++k) code_.append(static_cast<std::uint8_t>(v >> (8 * k)));
}

void CodeBuffer::text(const std::u16string& s) {
  for (char16_t c : s) u16(c);
  u16(0);
}

void CodeBuffer::fileMark() {
  if (!fileEntered_) return;
  if (!marks_.fileOpen())
    diag_.stop(format("E1056: FATAL, inc_depth=%d in putcode()", marks_.inputDepth()));
  fileEntered_ = false;
  // opRaw() keeps the mark from drawing a line mark of its own. Resetting lastLine_ below makes
  // the next lineMark() write its line again, even when the number is unchanged.
  opRaw(kx::Op::PushFile);
  text(fromUtf8(marks_.markFileName()));
  lastLine_ = -1;
}

void CodeBuffer::lineMark() {
  fileMark();
  int line = marks_.markLine();
  if (line != lastLine_) {
    opRaw(kx::Op::Line);
    u32(static_cast<std::uint32_t>(line));
    lastLine_ = line;
  }
}

std::uint32_t CodeBuffer::jumpTarget() {
  if (lineMarks_) fileMark();
  return offset();
}

void CodeBuffer::op(kx::Op code) {
  if (lineMarks_) lineMark();
  opRaw(code);
}

void CodeBuffer::popFile(int line, const std::string& name) {
  fileEntered_ = false;
  if (!lineMarks_) return;
  opRaw(kx::Op::PopFile);
  u32(static_cast<std::uint32_t>(line));
  text(fromUtf8(name));
  lastLine_ = -1;
}

void CodeBuffer::put16At(std::uint32_t at, int value) {
  code_.store(at, static_cast<std::uint8_t>(value));
  code_.store(at + 1, static_cast<std::uint8_t>(value >> 8));
}

// The displacement counts from the field itself: a field at 100 with target 40 holds -60, stored
// as C4 FF.
void CodeBuffer::relTo(std::uint32_t target) {
  long disp = static_cast<long>(target) - static_cast<long>(offset());
  if (disp < -32768 || disp > 32767) {
    diag_.error("E1031 Cannot create relative jump > 32K (putcoff)");
    return;
  }
  u16(static_cast<unsigned>(disp));
}

std::uint32_t CodeBuffer::relPlaceholder() {
  std::uint32_t at = offset();
  u16(0);
  return at;
}

void CodeBuffer::patchRel(std::uint32_t at, std::uint32_t target) {
  long disp = static_cast<long>(target) - static_cast<long>(at);
  if (disp < -32768 || disp > 32767) {
    diag_.error("E1031 Cannot create relative jump > 32K (putocoff)");
    return;
  }
  put16At(at, static_cast<int>(disp));
}

// Counts from the start of the table, not from the entry: for table 200, entry 204 and target 260
// it stores 60.
void CodeBuffer::patchTable(std::uint32_t at, std::uint32_t table, std::uint32_t target) {
  long disp = static_cast<long>(target) - static_cast<long>(table);
  if (disp < -32768 || disp > 32767) {
    diag_.error("E1031 Cannot create relative jump > 32K (put3off)");
    return;
  }
  put16At(at, static_cast<int>(disp));
}

void CodeBuffer::patch32(std::uint32_t at, std::uint32_t value) {
  for (std::uint32_t k = 0; k < 4; ++k) code_.store(at + k, static_cast<std::uint8_t>(value >> (8 * k)));
}

// Number 255 still takes the narrow form with one byte; 256 takes the wide one, stored as 00 01.
void CodeBuffer::varOp(kx::Op narrow, kx::Op wide, int number) {
  if (number <= 255) {
    op(narrow);
    u8(static_cast<unsigned>(number));
  } else {
    op(wide);
    u16(static_cast<unsigned>(number));
  }
}

}  // namespace qelc
