#include "disassembler.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "kx/builtins.h"
#include "kx/kxfile.h"
#include "kx/opcodes.h"
#include "platform/path.h"
#include "platform/text.h"

namespace kxdump {
namespace {

// Format items: what an instruction's operands read and how they print.
enum Item : std::uint8_t {
  End, B, BHex, W, WHex, D, DHex, Str, Dq, Sp, LBr, RBr, LPar, RPar, Dot, Comma, Equals,
  Rel, Nothing, Bi, Cases, DWords, Count, Words, EqW,
};

using Format = std::vector<Item>;

// Item lists by opcode; codes without a list have no operands.
const std::vector<Format>& Formats() {
  static const std::vector<Format> table = [] {
    std::vector<Format> t(kx::kMaxOpcode + 1);
    const Format text{Dq, Str, Dq}, var{B, Sp, Sp, Sp}, varW{W, Sp, Sp, Sp}, rel{Rel};
    t[1] = text;
    t[2] = var;
    t[3] = {B};
    t[7] = {B, Comma, DHex};
    t[23] = t[24] = rel;
    t[26] = var;
    t[27] = t[28] = t[29] = rel;
    t[30] = {B, Comma, Rel};
    t[31] = {B, Comma, B, Sp, Sp, Sp, Bi, LPar, RPar};
    t[38] = rel;
    t[39] = t[40] = t[41] = t[42] = var;
    t[44] = t[45] = {B};
    t[48] = text;
    t[49] = {D};
    t[50] = {D, Comma, Dq, Str, Dq};
    t[52] = {B, Comma, B};
    for (unsigned c = 53; c <= 58; ++c) t[c] = varW;
    t[59] = t[61] = t[63] = t[64] = var;
    t[60] = t[62] = varW;
    t[65] = {DHex};
    t[66] = {B, Comma, W, Sp, Sp, Sp, Bi, LPar, RPar};
    t[67] = {W, Sp, Sp, Sp, Cases};
    t[68] = {D};
    t[69] = {W, Comma, LBr, DHex, RBr, Comma, W, Comma, W, Count, Comma, W, Dot, Dot, W, Words};
    t[70] = t[71] = {W, Comma, LBr, DHex, RBr, Comma, W, Comma, W, Count, Comma, W, Dot, Dot, W, EqW, Words};
    t[72] = {B};
    t[73] = {W, Comma, W};
    t[74] = {DHex};
    t[75] = {W, LBr, DWords};
    t[76] = {DHex};
    t[79] = {B, Comma, W, Sp, Sp, Sp};
    return t;
  }();
  return table;
}

constexpr std::size_t kTextMax = 79;

// Reads operands at a cursor; bytes past the code read as zero.
class Cursor {
 public:
  Cursor(const std::uint8_t* code, std::size_t size, std::size_t at) : code_(code), size_(size), at_(at) {}
  std::uint32_t Take(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint32_t(Byte(at_ + std::size_t(i))) << (8 * i);
    at_ += std::size_t(bytes);
    return v;
  }
  std::u16string TakeText() {
    std::u16string s;
    for (char16_t c; (c = char16_t(Take(2))) != 0;) s.push_back(c);
    return s;
  }
  std::size_t At() const { return at_; }

 private:
  std::uint8_t Byte(std::size_t i) const { return i < size_ ? code_[i] : 0; }
  const std::uint8_t* code_;
  std::size_t size_;
  std::size_t at_;
};

class Text {
 public:
  void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (cut_) return;
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    AddText(buf);
  }
  void AddText(const std::string& more) {
    if (cut_) return;
    if (s_.size() + more.size() <= kTextMax) {
      s_ += more;
      return;
    }
    s_ += more.substr(0, kTextMax - 1 - s_.size());
    s_ += '$';
    cut_ = true;
  }
  void DropTrailingComma() {
    if (!cut_ && !s_.empty() && s_.back() == ',') s_.pop_back();
  }
  const std::string& Get() const { return s_; }

 private:
  std::string s_;
  bool cut_ = false;
};

const char* BuiltinName(std::uint32_t n) {
  static char buf[16];
  if (n < std::uint32_t(kx::kBuiltinCount) && kx::kBuiltinSlots[n].name[0]) return kx::kBuiltinSlots[n].name;
  std::snprintf(buf, sizeof buf, "bi_%u", n);
  return buf;
}

std::string Mnemonic(unsigned code) {
  return code <= kx::kMaxOpcode ? std::string(kx::kOpcodes[code].name) : std::string("?opcode?");
}

}  // namespace

std::string FormatInstruction(const std::uint8_t* code, std::size_t size, std::size_t pos, std::size_t* length) {
  const unsigned op = code[pos];
  Text text;
  text.Add("%-10s", Mnemonic(op).c_str());
  Cursor c(code, size, pos + 1);
  std::uint32_t last = 0;
  std::uint32_t repeat = 0;
  if (op <= kx::kMaxOpcode) {
    for (Item item : Formats()[op]) {
      switch (item) {
        case B: text.Add("%d", int(last = c.Take(1))); break;
        case BHex: text.Add("0x%02x", last = c.Take(1)); break;
        case W: text.Add("%d", int(last = c.Take(2))); break;
        case WHex: text.Add("0x%04x", last = c.Take(2)); break;
        case D: text.Add("%d", int(last = c.Take(4))); break;
        case DHex: text.Add("0x%08lx", static_cast<unsigned long>(last = c.Take(4))); break;
        case Str: text.AddText(plat::U16ToUtf8(c.TakeText())); break;
        case Dq: text.AddText("\""); break;
        case Sp: text.AddText(" "); break;
        case LBr: text.AddText("["); break;
        case RBr: text.AddText("]"); break;
        case LPar: text.AddText("("); break;
        case RPar: text.AddText(")"); break;
        case Dot: text.AddText("."); break;
        case Comma: text.AddText(","); break;
        case Equals: text.AddText("="); break;
        case Rel: {
          // Displacements are signed: backward jumps land before the field.
          const std::size_t field = c.At();
          const auto value = static_cast<std::int16_t>(c.Take(2));
          text.Add("0x%08lx", static_cast<unsigned long>(static_cast<std::uint32_t>(std::int64_t(field) + value)));
          break;
        }
        case Nothing: break;
        case Bi: text.AddText(BuiltinName(last)); break;
        case Cases:
          for (unsigned i = 0; i < kx::kSwitchEntries; ++i) {
            const std::uint32_t w = c.Take(2);
            if (w == 0) continue;
            text.Add("%s0x%04x(0x%08lx),", i == kx::kSwitchDefault ? "D=" : "", w,
                     static_cast<unsigned long>(std::uint32_t(pos + 3 + w)));
          }
          text.DropTrailingComma();
          break;
        case DWords:
          for (std::uint32_t i = 0; i < last && c.At() <= size; ++i)
            text.Add("0x%08lx,", static_cast<unsigned long>(c.Take(4)));
          text.DropTrailingComma();
          break;
        case Count: repeat = last; break;
        case Words:
          for (std::uint32_t i = 0; i < repeat && c.At() <= size; ++i) text.Add(",%d", int(c.Take(2)));
          break;
        case EqW: text.Add("=%d", int(c.Take(2))); break;
        case End: break;
      }
    }
  }
  *length = c.At() - pos;
  return text.Get();
}

void Disassembler::CloseSource() {
  if (source_) std::fclose(source_);
  source_ = nullptr;
}

void Disassembler::EnterFile(const std::string& name, long line) {
  sawFile_ = true;
  sourceName_ = name;
  line_ = line;
  if (!withSource_) return;
  CloseSource();
  std::string onDisk = plat::ResolvePath(name);
  source_ = onDisk.empty() ? nullptr : std::fopen(onDisk.c_str(), "r");
  nextLine_ = 1;
  if (!source_) {
    std::fflush(out_);
    std::fprintf(err_, "%s: %s\n", name.c_str(), std::strerror(onDisk.empty() ? ENOENT : errno));
    std::fputs("\nError (pushfile)\n", err_);
  }
}

void Disassembler::ReadTo(long line, bool print) {
  char* buf = nullptr;
  std::size_t cap = 0;
  while (source_ && nextLine_ <= line) {
    errno = 0;
    if (getline(&buf, &cap, source_) < 0) {
      if (!std::feof(source_)) {
        std::fflush(out_);
        std::fputs("\nError - reading source\n", err_);
      }
      CloseSource();
      break;
    }
    if (print) std::fprintf(out_, "%3ld:%s", nextLine_, buf);
    ++nextLine_;
  }
  std::free(buf);
}

void Disassembler::Track(const std::uint8_t* code, std::size_t size, std::size_t pos, bool print) {
  Cursor c(code, size, pos + 1);
  switch (static_cast<kx::Op>(code[pos])) {
    case kx::Op::PushFile:
      EnterFile(plat::U16ToUtf8(c.TakeText()), 1);
      break;
    case kx::Op::PopFile: {
      const long line = long(c.Take(4));
      EnterFile(plat::U16ToUtf8(c.TakeText()), line);
      ReadTo(line, false);
      break;
    }
    case kx::Op::Line:
    case kx::Op::Line2:
      line_ = long(c.Take(4));
      ReadTo(line_, print);
      break;
    default:
      break;
  }
}

bool Disassembler::Walk(bool print, std::optional<std::uint32_t> stopAt) {
  const std::uint8_t* code = program_.Code();
  const std::size_t size = program_.CodeSize();
  std::size_t pos = 0;
  while (code && pos < size) {
    if (stopAt && pos >= *stopAt) return true;
    std::size_t length = 0;
    std::string text = FormatInstruction(code, size, pos, &length);
    Track(code, size, pos, print);
    if (print) {
      std::fprintf(out_, "%04lx", static_cast<unsigned long>(pos));
      for (std::size_t i = 0; i < 4; ++i) {
        if (i < length && pos + i < size) std::fprintf(out_, " %02x", code[pos + i]);
        else std::fputs("   ", out_);
      }
      std::fprintf(out_, "%s  %s\n", length > 4 ? ".." : "  ", text.c_str());
    }
    pos += length;
  }
  CloseSource();
  return false;
}

}  // namespace kxdump
