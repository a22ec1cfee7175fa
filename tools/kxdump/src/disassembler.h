// The listing of a compiled program's code area: one line per instruction
// (offset, first bytes, mnemonic and operands), source lines interleaved on
// request, and the source file and line in force at a code offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <string>

class CKxFile;

namespace kxdump {

// The text of the instruction at pos ("mnemonic operands", at most 79
// characters, '$' marking a cut) and its length in bytes. Operand bytes
// beyond size read as zero; the length may then run past size.
std::string FormatInstruction(const std::uint8_t* code, std::size_t size, std::size_t pos,
                              std::size_t* length);

class Disassembler {
 public:
  Disassembler(const CKxFile& program, bool withSource, std::FILE* out, std::FILE* err)
      : program_(program), withSource_(withSource), out_(out), err_(err) {}
  ~Disassembler() { CloseSource(); }

  // Walks the code from offset 0 to the end, or to stopAt when one is given
  // (0 stops before the first instruction). True when the walk reached stopAt.
  bool Walk(bool print, std::optional<std::uint32_t> stopAt);
  bool SawFile() const { return sawFile_; }
  const std::string& SourceName() const { return sourceName_; }
  long Line() const { return line_; }

 private:
  void Track(const std::uint8_t* code, std::size_t size, std::size_t pos, bool print);
  void EnterFile(const std::string& name, long line);
  void ReadTo(long line, bool print);
  void CloseSource();

  const CKxFile& program_;
  bool withSource_;
  std::FILE* out_;
  std::FILE* err_;
  bool sawFile_ = false;
  std::string sourceName_;
  long line_ = 0;
  std::FILE* source_ = nullptr;
  long nextLine_ = 1;
};

}  // namespace kxdump
