/*
 * Checks that the tables, code and entry points of a program fit together, and stops at the first
 * problem with a message that names it. VerifyProgram drives a Verifier through four steps: the
 * tables, a pass that measures the instructions, a pass over their operands, and the offsets that
 * lead into the code from outside. The measuring pass records where instructions start, and jump
 * targets and entry points are tested against that record. The order is therefore fixed: the
 * operand pass also reads without bounds checks, relying on lengths already proven.
 */
#include "kx/verify.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "kx/instruction.h"
#include "kx/kxfile.h"
#include "kx/opcodes.h"

namespace kx {
namespace {

// Holds the program and the limits by reference, so both must outlive the object. It is made for
// one Run and keeps the message of the check that failed.
class Verifier {
 public:
  Verifier(const CKxFile& kx, const VerifyLimits& limits)
      : kx_(kx), limits_(limits), code_(kx.Code()), size_(kx.CodeSize()),
        header_(kx.GetHeader()) {}

  // The && chain stops at the first failing step, which keeps a later step from working on data
  // that an earlier one refused. error is left alone on success.
  bool Run(std::string& error) {
    bool ok = Tables() && Walk() && Operands() && Entries();
    if (!ok) error = error_;
    return ok;
  }

 private:
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    error_ = buf;
    return false;
  }

  // Equal bounds are accepted and describe an array of one element; 3..2 is refused.
  bool Tables() {
    for (std::size_t v = 0; v < header_.nrVars; ++v)
      if (kx_.VarSize(v) == 0) return Fail("Verify: variable %zu has size 0", v);
    for (std::size_t a = 0; a < header_.nrArrays; ++a) {
      auto d = kx_.ArrayDesc(a);
      if (d->elemSize == 0 || d->upper < d->lower)
        return Fail("Verify: array %zu has element size %u and bounds %u..%u", a, d->elemSize,
                    d->lower, d->upper);
    }
    if (header_.stackDepth < 2) return Fail("Verify: stack depth %u", header_.stackDepth);
    return true;
  }

  // First pass: every instruction valid and inside the code, ending with endfile.
  bool Walk() {
    // Without this check the test of the last instruction below would read code that does not
    // exist.
    if (size_ == 0) return Fail("Verify: no code");
    // One flag per code byte, set just at opcodes. Bytes inside an instruction stay false, which
    // is how a jump into the middle of one is found.
    start_.assign(size_, false);
    std::size_t last = 0;
    for (std::size_t pc = 0; pc < size_;) {
      std::size_t n = InstructionLength(code_, size_, pc);
      if (n == 0) return Fail("Verify: invalid instruction %u at %zu", code_[pc], pc);
      start_[pc] = true;
      last = pc;
      pc += n;
    }
    // With endfile last, running on from the instruction before it cannot lead past the end of the
    // code.
    if (code_[last] != static_cast<std::uint8_t>(Op::EndFile))
      return Fail("Verify: code does not end with endfile");
    return true;
  }

  // The bounds test must come first, as it guards the lookup in start_.
  bool IsStart(std::uint32_t target) const { return target < size_ && start_[target]; }

  // The target is signed and wide so that a backward jump past the start shows up as negative and
  // is refused before the cast to unsigned.
  bool Target(std::int64_t target, std::size_t pc) {
    if (target < 0 || !IsStart(static_cast<std::uint32_t>(target)))
      return Fail("Verify: jump target %lld of %s at %zu", static_cast<long long>(target),
                  OpcodeName(code_[pc]).data(), pc);
    return true;
  }

  // limit is a count, so valid numbers run from 0 to limit - 1, and a limit of 0 refuses them all.
  bool Number(unsigned value, unsigned limit, const char* what, std::size_t pc) {
    if (value >= limit)
      return Fail("Verify: %s %u at %zu out of range (%u)", what, value, pc, limit);
    return true;
  }

  // at is the position of the operand and pc that of its instruction. Displacements count from at;
  // pc serves the messages and the opcode lookup.
  bool CheckOperand(Operand o, std::size_t at, std::size_t pc) {
    const std::uint8_t* p = code_ + at;
    switch (o) {
      case Operand::VarB: return Number(p[0], header_.nrVars, "variable", pc);
      case Operand::VarW: return Number(ReadU16(p), header_.nrVars, "variable", pc);
      case Operand::ArrayNr: return Number(p[0], header_.nrArrays, "array", pc);
      case Operand::ObjectW: return Number(ReadU16(p), kx_.ObjectCount(), "object", pc);
      case Operand::BuiltinB:
      case Operand::BuiltinW:
        // A limit of 0 means that the number of functions is not known, and the check is skipped;
        // Number would refuse everything.
        return !limits_.builtins ||
               Number(o == Operand::BuiltinB ? p[0] : ReadU16(p), limits_.builtins, "builtin", pc);
      case Operand::PluginB:
      case Operand::PluginW:
        return !limits_.plugins ||
               Number(o == Operand::PluginB ? p[0] : ReadU16(p), limits_.plugins, "plug-in function",
                      pc);
      // For a jfalse at 17 the operand lies at 18, and a value of 80 gives the target 98.
      case Operand::Rel: return Target(static_cast<std::int64_t>(at) + ReadI16(p), pc);
      case Operand::Abs:
        // An indirect jump has to name a jumptab instruction, so being an instruction start is not
        // enough here.
        if (code_[pc] == static_cast<std::uint8_t>(Op::JumpInd)) {
          std::uint32_t t = ReadU32(p);
          if (!IsStart(t) || code_[t] != static_cast<std::uint8_t>(Op::JumpTab))
            return Fail("Verify: jumpind at %zu does not point at a jump table", pc);
          return true;
        }
        return Target(ReadU32(p), pc);
      case Operand::SwitchTable:
        for (unsigned i = 0; i < kSwitchEntries; ++i) {
          std::uint16_t d = ReadU16(p + 2 * i);
          // Zero marks an unused entry and is passed over. The default entry must always lead
          // somewhere: a zero there would point at the table itself, which is no instruction
          // start.
          if ((d != 0 || i == kSwitchDefault) && !Target(static_cast<std::int64_t>(at) + d, pc))
            return false;
        }
        return true;
      case Operand::ObjectCall:
      case Operand::ObjectGet: {
        if (!Number(ReadU16(p), kx_.ObjectCount(), "object", pc)) return false;
        std::uint16_t to = ReadU16(p + kObjectCallFixed);
        // The extra word of ObjectGet names the object that receives the result, with 0xFFFF for
        // none.
        return o == Operand::ObjectCall || to == 0xFFFF ||
               Number(to, kx_.ObjectCount(), "object", pc);
      }
      case Operand::JumpTable:
        for (std::int16_t i = 0, n = ReadI16(p); i < n; ++i)
          if (!Target(ReadU32(p + 2 + 4 * i), pc)) return false;
        return true;
      default:
        return true;
    }
  }

  // Size of an operand, read from the code where it varies. The search for the end of a text has
  // no bound of its own; it relies on Walk having measured the instruction.
  std::size_t OperandBytes(Operand o, std::size_t at) const {
    switch (o) {
      case Operand::Text: {
        std::size_t p = at;
        while (code_[p] != 0 || code_[p + 1] != 0) p += 2;
        return p + 2 - at;
      }
      case Operand::ObjectCall:
      case Operand::ObjectGet:
        return (o == Operand::ObjectCall ? kObjectCallFixed : kObjectGetFixed) +
               2 * static_cast<std::size_t>(ReadI16(code_ + at + kObjectArgCountAt));
      case Operand::JumpTable:
        return 2 + 4 * static_cast<std::size_t>(ReadI16(code_ + at));
      default:
        return OperandSize(o);
    }
  }

  // Second pass: operands of every instruction.
  bool Operands() {
    // Steps by adding up operand sizes, so these must agree with InstructionLength or pc would
    // leave the instruction starts found by Walk.
    for (std::size_t pc = 0; pc < size_;) {
      std::size_t at = pc + 1;
      for (Operand o : kOpcodes[code_[pc]].operands) {
        if (o == Operand::None) break;
        if (!CheckOperand(o, at, pc)) return false;
        at += OperandBytes(o, at);
      }
      pc = at;
    }
    return true;
  }

  // Covers the offsets into the code that come from the header, the events and the symbol table. A
  // program without events or symbols passes those parts.
  bool Entries() {
    if (header_.onSignal != 0 && !IsStart(header_.onSignal))
      return Fail("Verify: onsignal offset %u", header_.onSignal);
    for (std::size_t i = 0; i < kx_.EventCount(); ++i) {
      auto e = kx_.Event(i);
      if (e->object >= kx_.ObjectCount() || !IsStart(e->offset))
        return Fail("Verify: event %zu (object %u, offset %u)", i, e->object, e->offset);
    }
    if (auto s = kx_.SymTab())
      for (std::size_t i = 0; i < s->NrFuncs; ++i)
        if (!IsStart(kx_.FuncInfo(i)->offset))
          return Fail("Verify: function %zu at offset %u", i, kx_.FuncInfo(i)->offset);
    return true;
  }

  const CKxFile& kx_;
  const VerifyLimits& limits_;
  const std::uint8_t* code_;
  std::uint32_t size_;
  KxHeader header_;
  std::vector<bool> start_;
  std::string error_;
};

}  // namespace

bool VerifyProgram(const CKxFile& kx, const VerifyLimits& limits, std::string& error) {
  if (!kx.IsOpen()) {
    error = "Verify: no program";
    return false;
  }
  return Verifier(kx, limits).Run(error);
}

}  // namespace kx
