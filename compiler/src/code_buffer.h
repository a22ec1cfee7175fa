// The code area being generated: instruction emission with line marks,
// displacements and the patches of forward jumps.
#pragma once
#include "code_spool.h"
#include "diagnostics.h"

#include <kx/opcodes.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qelc {

// Where the line marks take their file and line from.
class MarkSource {
 public:
  virtual ~MarkSource() = default;
  virtual bool fileOpen() const = 0;
  virtual int inputDepth() const = 0;
  virtual const std::string& markFileName() const = 0;
  virtual int markLine() const = 0;  // line of the latest token
};

class CodeBuffer {
 public:
  CodeBuffer(Diagnostics& diag, const MarkSource& marks, bool lineMarks)
      : diag_(diag), marks_(marks), lineMarks_(lineMarks), code_(diag) {}

  std::uint32_t offset() const { return code_.size(); }
  // A copy of the whole code (the older part may lie in the spill file).
  std::vector<std::uint8_t> bytes() const { return code_.all(); }
  CodeSpool& spool() { return code_; }
  const CodeSpool& spool() const { return code_; }
  std::uint32_t fetch32(std::uint32_t at) const { return code_.fetch32(at); }

  // A source file was entered: the next instruction gets a pushfile mark.
  void fileEntered() { fileEntered_ = true; }
  void popFile(int line, const std::string& name);

  // Instruction start (with line marks) and its operands.
  void op(kx::Op code);
  void opRaw(kx::Op code) { code_.append(static_cast<std::uint8_t>(code)); }
  void u8(unsigned v) { code_.append(static_cast<std::uint8_t>(v)); }
  void u16(unsigned v);
  void u32(std::uint32_t v);
  void text(const std::u16string& s);

  // The offset a later jump comes back to. A file's pushfile mark still
  // pending is written first, so a loop that opens the file does not jump
  // back over it to offset 0.
  std::uint32_t jumpTarget();

  // R field towards a known target.
  void relTo(std::uint32_t target);
  // R field to be patched; gives its position.
  std::uint32_t relPlaceholder();
  void patchRel(std::uint32_t at, std::uint32_t target);
  // iswitch table entry: target relative to the table.
  void patchTable(std::uint32_t at, std::uint32_t table, std::uint32_t target);
  void patch32(std::uint32_t at, std::uint32_t value);

  // Variable-number instructions with their 8-bit and 16-bit forms.
  void varOp(kx::Op narrow, kx::Op wide, int number);

 private:
  void lineMark();
  void fileMark();
  void put16At(std::uint32_t at, int value);

  Diagnostics& diag_;
  const MarkSource& marks_;
  bool lineMarks_;
  bool fileEntered_ = false;
  int lastLine_ = -1;
  CodeSpool code_;
};

}  // namespace qelc
