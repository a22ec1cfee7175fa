// Conversion of version-1 programs (8-bit texts, narrower tables, 16-bit line
// marks) into the version-2 image.
#include "kx/instruction.h"
#include "kx/kxfile.h"
#include "kx/opcodes.h"
#include "wire.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace kx {
namespace {

// Sizes of the version-1 entries that differ from version 2. A library entry is 24 bytes of 8-bit
// characters and takes 48 bytes once widened.
constexpr std::size_t kV1LibSize = 24;
constexpr std::size_t kV1ObjectSize = 50;
// The first 16 bytes of a version-1 object are its name; the other 34 bytes have the same form in
// both versions.
constexpr std::size_t kV1ObjectName = 16;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters, which bounds the messages built here whatever the arguments
// are.
std::string Format(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

// Bytes of an 8-bit text with its NUL at pos; 0 when unterminated.
std::size_t Text8(const std::uint8_t* c, std::size_t size, std::size_t pos) {
  // An empty text counts as 1 because the NUL is included, which leaves 0 free to mean failure. A
  // pos at or beyond size reads nothing and gives 0 as well.
  for (std::size_t p = pos; p < size; ++p)
    if (c[p] == 0) return p + 1 - pos;
  return 0;
}

// Length of the version-1 instruction at pos, or 0 if it is invalid or cut off by the end of the
// code. Just the opcodes whose layout differs from version 2 are measured here; the others go to
// InstructionLength. Opcode 1 with the text "ab" takes 1 + 3 = 4 bytes. The caller must pass pos <
// size, since the opcode is read without a check.
std::size_t V1Length(const std::uint8_t* c, std::size_t size, std::size_t pos) {
  switch (c[pos]) {
    case 1:
    case 48: {
      std::size_t t = Text8(c, size, pos + 1);
      return t ? 1 + t : 0;
    }
    case 50: {
      std::size_t t = pos + 3 <= size ? Text8(c, size, pos + 3) : 0;
      return t ? 3 + t : 0;
    }
    case 49:
    case 68:
      return pos + 3 <= size ? 3 : 0;
    default:
      return InstructionLength(c, size, pos);
  }
}

// A code reference to rewrite once every instruction has its new place.
struct Fixup {
  int kind;                // 0 signed rel16, 1 iswitch entry, 2 absolute 32-bit
  std::size_t at;          // field position in the new code
  // Stays 0 for kind 2, where the field holds the target itself.
  std::size_t base;        // new position the displacement counts from
  // Target as an offset in the old code; it is mapped to the new code when the fixup is applied.
  std::uint32_t oldTarget;
};

// Byte positions of the sections in the old image, with the counts needed to size the new one. A
// sym or obj of 0 means the table is absent, which cannot clash with a real position because the
// header lies at 0.
struct V1Layout {
  std::size_t vars, arrays, code, libs, sym = 0, obj = 0, end;
  std::size_t strBytes = 0, symEntries = 0, objects = 0, events = 0;
};

// Converts one image in three steps: Layout finds the sections, ConvertCode rewrites the
// instructions and their targets, and Build puts the new image together. Build relies on both
// earlier steps, since function, event and signal offsets are moved with the growth table that
// ConvertCode fills. The vectors are only appended to, so an object serves for a single Run. The
// input is held by reference and must stay alive and unchanged meanwhile.
class Translator {
 public:
  explicit Translator(const std::vector<std::uint8_t>& in) : in_(in) {}
  bool Run(std::vector<std::uint8_t>& out, std::string& error);

 private:
  bool Layout();
  bool ConvertCode();
  void Emit(const std::uint8_t* p, std::size_t n) { code_.insert(code_.end(), p, p + n); }
  void EmitU16(std::uint16_t v) { code_.push_back(v & 0xFF); code_.push_back(v >> 8); }
  // Widens 8-bit characters to UTF-16 units by adding a zero high byte, so 0xE9 becomes U+00E9.
  // The terminating NUL is part of the range passed in and becomes the two-byte terminator.
  void EmitWide(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) EmitU16(p[i]);
  }
  void RecordFixups(const std::uint8_t* c, std::size_t pos, std::size_t newPos);
  std::uint32_t NewOffset(std::uint32_t old) const;
  bool ApplyFixups();
  void Build(std::vector<std::uint8_t>& out) const;
  void BuildSymbols(std::uint8_t* out, std::size_t at) const;
  void BuildObjects(std::uint8_t* out, std::size_t at) const;
  // Returns false so that a check can store its message and leave in one statement.
  bool Fail(std::string text) {
    error_ = std::move(text);
    return false;
  }

  const std::vector<std::uint8_t>& in_;
  // Points into in_ and is set by Run before any other step reads it.
  const wire::Header* h_ = nullptr;
  V1Layout l_{};
  std::vector<std::uint8_t> code_;
  std::vector<std::uint32_t> starts_;   // old instruction starts, ascending
  std::vector<std::uint32_t> growth_;   // growth_[i]: growth of instructions before i
  std::vector<Fixup> fixups_;
  std::string error_;
};

// Walks the sections in file order and adds up their sizes. The table offsets in the header must
// equal the running position, and the final position must equal the file size, so gaps and
// trailing bytes are refused. Table headers are read after a check that they lie inside the file;
// the table contents are not read until the whole sum has matched.
bool Translator::Layout() {
  const std::size_t size = in_.size();
  const std::uint8_t* d = in_.data();
  std::size_t pos = kHeaderSize;
  l_.vars = pos;
  pos += h_->nrVars;
  l_.arrays = pos;
  pos += 4 * std::size_t{h_->nrArrays};
  l_.code = pos;
  pos += h_->codeSize;
  if (pos > size)
    return Fail(Format("TranslateV1toV2: Self-check 2 failed: 0x%08lx 0x%08lx %d",
                       static_cast<unsigned long>(pos), static_cast<unsigned long>(size),
                       static_cast<int>(h_->codeSize)));
  l_.libs = pos;
  pos += kV1LibSize * h_->nrLibs;
  if (h_->symTabOffset != 0) {
    if (h_->symTabOffset != pos || pos + kSymTabHeaderSize > size)
      return Fail(Format("TranslateV1toV2: Self-check 3 failed: %d 0x%08lx 0x%08lx", 3,
                         static_cast<unsigned long>(h_->symTabOffset),
                         static_cast<unsigned long>(pos)));
    const auto* s = reinterpret_cast<const wire::SymTabHeader*>(d + pos);
    l_.sym = pos;
    l_.strBytes = s->cbStrTable;
    // Entry sizes are the same in both versions. The entry tables are taken to follow the strings
    // directly, in the order variables, arrays, functions, files; the position fields of the old
    // table header are not consulted.
    l_.symEntries = kVarInfoSize * s->NrVars + kArrayInfoSize * s->NrArrays +
                    kFuncInfoSize * s->NrFuncs + kFileInfoSize * s->NrSrcFiles;
    pos += kSymTabHeaderSize + l_.strBytes + l_.symEntries;
  }
  if (h_->objTabOffset != 0) {
    if (h_->objTabOffset != pos || pos + kObjTabHeaderSize > size)
      return Fail(Format("TranslateV1toV2: Self-check 4 failed: %d 0x%08lx 0x%08lx", 4,
                         static_cast<unsigned long>(h_->objTabOffset),
                         static_cast<unsigned long>(pos)));
    const auto* o = reinterpret_cast<const wire::ObjTabHeader*>(d + pos);
    l_.obj = pos;
    l_.objects = o->nrObjects;
    l_.events = o->nrEvents;
    pos += kObjTabHeaderSize + kV1ObjectSize * l_.objects + kEventSize * l_.events;
  }
  if (pos != size)
    return Fail(Format("TranslateV1toV2: Self-check 5 failed: %d 0x%08lx 0x%08lx", 5,
                       static_cast<unsigned long>(pos), static_cast<unsigned long>(size)));
  l_.end = pos;
  return true;
}

// Called just for instructions copied byte for byte, so a field lies at the same distance k from
// the opcode in the old and the new code.
void Translator::RecordFixups(const std::uint8_t* c, std::size_t pos, std::size_t newPos) {
  const std::uint8_t op = c[pos];
  // A displacement counts from its own field, not from the opcode: a jump at 27 has its field at
  // 28, and the value -23 leads to 5.
  auto rel = [&](std::size_t k) {
    fixups_.push_back({0, newPos + k, newPos + k,
                       static_cast<std::uint32_t>(static_cast<std::int64_t>(pos + k) +
                                                  ReadI16(c + pos + k))});
  };
  auto abs = [&](std::size_t k) { fixups_.push_back({2, newPos + k, 0, ReadU32(c + pos + k)}); };
  switch (op) {
    case 23: case 24: case 27: case 28: case 29: case 38: rel(1); break;
    case 30: rel(2); break;
    case 7: abs(2); break;
    case 65: case 74: case 76: abs(1); break;
    case 67:
      // Entries count from the start of the table, 3 bytes after the opcode. An unused entry of 0
      // therefore has the table itself as its target; table and target move by the same amount, so
      // the entry comes out as 0 again.
      for (std::size_t i = 0; i < kSwitchEntries; ++i)
        fixups_.push_back({1, newPos + 3 + 2 * i, newPos + 3,
                           static_cast<std::uint32_t>(pos + 3 + ReadU16(c + pos + 3 + 2 * i))});
      break;
    case 75:
      // The count is signed, and zero or a negative count records nothing. The 32-bit targets
      // start after the opcode and the count, at 3, 7, 11 and so on.
      for (std::int16_t i = 0, n = ReadI16(c + pos + 1); i < n; ++i) abs(3 + 4 * i);
      break;
    default:
      break;
  }
}

// Rewrites the code in one pass and leaves branch fields with stale values until the end, because
// a forward target can be placed only when the growth of all instructions before it is known.
bool Translator::ConvertCode() {
  const std::uint8_t* c = in_.data() + l_.code;
  const std::size_t size = h_->codeSize;
  std::size_t pos = 0;
  std::uint32_t grown = 0;
  while (pos < size) {
    std::size_t n = V1Length(c, size, pos);
    if (n == 0) return Fail(Format("TranslateV1toV2: Invalid OpCode 0x%02x", c[pos]));
    starts_.push_back(static_cast<std::uint32_t>(pos));
    // Stored before this instruction's own growth is added, so the entry covers just the
    // instructions ahead of it.
    growth_.push_back(grown);
    std::size_t newPos = code_.size();
    const std::uint8_t op = c[pos];
    if (op == 1 || op == 48) {
      code_.push_back(op);
      EmitWide(c + pos + 1, n - 1);
    } else if (op == 50) {
      // Bytes x and y move apart: {x, 0, 0, y}.
      const std::uint8_t widened[] = {op, c[pos + 1], 0, 0, c[pos + 2]};
      // With a one-letter text the old form takes 5 bytes, {50, x, y, 'a', 0}. The new one takes
      // 9: five for the opcode and operands, four for the text.
      Emit(widened, sizeof widened);
      EmitWide(c + pos + 3, n - 3);
    } else if (op == 49 || op == 68) {
      code_.push_back(op);
      // The 16-bit operand becomes a 32-bit one, low word first: 49 03 00 turns into 49 03 00 00
      // 00.
      EmitU16(ReadU16(c + pos + 1));
      EmitU16(0);
    } else {
      Emit(c + pos, n);
      RecordFixups(c, pos, newPos);
    }
    // New length minus old length. Opcode 1 with "ab" goes from 4 to 7 bytes and adds 3; a copied
    // instruction adds 0.
    grown += static_cast<std::uint32_t>(code_.size() - newPos - n);
    pos += n;
  }
  if (pos != size)
    return Fail(Format("TranslateV1toV2: Self-check 1 failed: %d %d", static_cast<int>(pos),
                       static_cast<int>(size)));
  // One entry more than starts_, so that an offset beyond the last instruction start still finds a
  // growth value in NewOffset.
  growth_.push_back(grown);
  if (code_.size() != size + grown)
    return Fail(Format("TranslateV1toV2: Self-check 6 failed: %d %d",
                       static_cast<int>(code_.size()), static_cast<int>(size + grown)));
  return ApplyFixups();
}

// New place of an old code offset: moved by the growth of every instruction
// that starts before it. The "no target" value 0xFFFFFFFF stays.
std::uint32_t Translator::NewOffset(std::uint32_t old) const {
  if (old == 0xFFFFFFFFu) return old;
  // If a 3-byte line mark at 0 grows to 5 bytes, starts_ is {0, 3} and growth_ begins {0, 2}. Old
  // offset 3 finds index 1 and becomes 5, while offset 0 finds index 0 and stays.
  std::size_t i = std::lower_bound(starts_.begin(), starts_.end(), old) - starts_.begin();
  return old + growth_[i];
}

bool Translator::ApplyFixups() {
  for (const Fixup& f : fixups_) {
    std::uint32_t target = NewOffset(f.oldTarget);
    if (f.kind == 2) {
      WriteU32(code_.data() + f.at, target);
      continue;
    }
    // Worked in 64 bits so that a backward jump gives a negative number. Take opcode 1 with "ab"
    // at 0 and a jump at 4 back to 0: the old field at 5 holds -5. The text instruction grows to 7
    // bytes, the field moves to 8, and the new displacement is 0 - 8 = -8.
    std::int64_t disp = static_cast<std::int64_t>(target) - static_cast<std::int64_t>(f.base);
    bool fits = f.kind == 0 ? disp >= -32768 && disp <= 32767 : disp >= 0 && disp <= 0xFFFF;
    // Widening can push a target out of reach of its 16-bit field. Instructions are not exchanged
    // for longer forms, so the translation fails then. Switch entries are unsigned and reach
    // forward up to 65535; the other relative fields are signed.
    if (!fits)
      return Fail(Format("%s:%d\tInternal Error: %d != %d", "Fixup", __LINE__,
                         static_cast<int>(disp), static_cast<int>(static_cast<std::int16_t>(disp))));
    WriteU16(code_.data() + f.at, static_cast<std::uint16_t>(disp));
  }
  return true;
}

// Writes the symbol table at position at of the new image. The order of strings and entry tables
// must match the one Layout assumed, because the entries are copied as one block.
void Translator::BuildSymbols(std::uint8_t* out, std::size_t at) const {
  const std::uint8_t* in = in_.data() + l_.sym;
  wire::SymTabHeader s;
  std::memcpy(&s, in, sizeof s);
  s.posStrTable = static_cast<std::uint32_t>(at + sizeof s);
  // A character grows from one byte to two, so byte counts and byte offsets into the strings both
  // double: a name at offset 5 is found at 10.
  s.cbStrTable *= 2;
  s.offCurrDir *= 2;
  s.cbHeader = sizeof s;
  s.cbVarInfo = kVarInfoSize;
  s.cbArrayInfo = kArrayInfoSize;
  s.cbFuncInfo = kFuncInfoSize;
  s.cbSrcFileInfo = kFileInfoSize;
  std::size_t pos = s.posStrTable + s.cbStrTable;
  // Assigns file positions one after the other, counted from the start of the image. An empty
  // table gets position 0 and takes no room.
  auto place = [&pos](std::uint32_t& field, std::size_t count, std::size_t size) {
    field = count ? static_cast<std::uint32_t>(pos) : 0;
    pos += count * size;
  };
  place(s.posVarTable, s.NrVars, kVarInfoSize);
  place(s.posArrayTable, s.NrArrays, kArrayInfoSize);
  place(s.posFuncTable, s.NrFuncs, kFuncInfoSize);
  place(s.posSrcFileTable, s.NrSrcFiles, kFileInfoSize);
  std::memcpy(out + at, &s, sizeof s);
  const std::uint8_t* str = in + sizeof s;
  for (std::size_t i = 0; i < l_.strBytes; ++i) WriteU16(out + s.posStrTable + 2 * i, str[i]);
  // Entries: same sizes, name offsets doubled, function starts moved.
  const std::uint8_t* e = str + l_.strBytes;
  std::uint8_t* o = out + s.posStrTable + s.cbStrTable;
  std::memcpy(o, e, l_.symEntries);
  // Works for all four tables because the name offset is the first field of their entries; size is
  // the step from one entry to the next.
  auto names = [](std::uint8_t* p, std::size_t count, std::size_t size) {
    for (std::size_t i = 0; i < count; ++i, p += size) WriteU32(p, ReadU32(p) * 2);
  };
  names(o, s.NrVars, kVarInfoSize);
  o += kVarInfoSize * s.NrVars;
  names(o, s.NrArrays, kArrayInfoSize);
  o += kArrayInfoSize * s.NrArrays;
  names(o, s.NrFuncs, kFuncInfoSize);
  for (std::size_t i = 0; i < s.NrFuncs; ++i) {
    // The start of a function is a code offset and has to follow the moved instructions, unlike
    // the other fields, which keep their copied values.
    std::uint8_t* f = o + i * kFuncInfoSize + offsetof(wire::FuncInfo, offset);
    WriteU32(f, NewOffset(ReadU32(f)));
  }
  o += kFuncInfoSize * s.NrFuncs;
  names(o, s.NrSrcFiles, kFileInfoSize);
}

void Translator::BuildObjects(std::uint8_t* out, std::size_t at) const {
  const std::uint8_t* in = in_.data() + l_.obj;
  wire::ObjTabHeader t;
  std::memcpy(&t, in, sizeof t);
  // The object entry grows by the 16 bytes that the wider name needs, from 50 to 66.
  t.objectSize += kObjectSize - kV1ObjectSize;
  std::memcpy(out + at, &t, sizeof t);
  in += sizeof t;
  at += sizeof t;
  for (std::size_t i = 0; i < l_.objects; ++i, in += kV1ObjectSize, at += kObjectSize) {
    for (std::size_t k = 0; k < kV1ObjectName; ++k) WriteU16(out + at + 2 * k, in[k]);
    std::memcpy(out + at + 2 * kV1ObjectName, in + kV1ObjectName, kV1ObjectSize - kV1ObjectName);
  }
  // After the loop both in and at stand behind the last object, which is where the events begin.
  // Their entries keep their size, and just the code offset is moved.
  std::memcpy(out + at, in, kEventSize * l_.events);
  for (std::size_t i = 0; i < l_.events; ++i) {
    std::uint8_t* f = out + at + i * kEventSize + offsetof(wire::Event, offset);
    WriteU32(f, NewOffset(ReadU32(f)));
  }
}

// The size is summed in the same order in which the sections are written below, so sym and obj are
// the positions where those tables will lie. A change to one section's size must be made in both
// places.
void Translator::Build(std::vector<std::uint8_t>& out) const {
  const std::size_t nv = h_->nrVars, na = h_->nrArrays, nl = h_->nrLibs;
  std::size_t size = kHeaderSize + 2 * nv + kArrayDescSize * na + code_.size() +
                     kLibEntrySize * nl;
  const std::size_t sym = size;
  if (l_.sym) size += kSymTabHeaderSize + 2 * l_.strBytes + l_.symEntries;
  const std::size_t obj = size;
  if (l_.obj) size += kObjTabHeaderSize + kObjectSize * l_.objects +
                      kEventSize * l_.events;
  out.assign(size, 0xF1);
  std::uint8_t* o = out.data();
  wire::Header h = *h_;
  h.version = kVersion2;
  // Text storage doubles with the character width, while the sizes of the single variables and
  // array elements keep their numbers.
  h.dataSize *= 2;
  h.stackStringSize *= 2;
  h.longestString = kMinLongestString;
  h.codeSize = static_cast<std::uint32_t>(code_.size());
  // Zero means that no handler is set, which is also how the verifier reads it.
  if (h.onSignal) h.onSignal = NewOffset(h.onSignal);
  h.symTabOffset = l_.sym ? static_cast<std::uint32_t>(sym) : 0;
  h.objTabOffset = l_.obj ? static_cast<std::uint32_t>(obj) : 0;
  std::memcpy(o, &h, sizeof h);
  std::size_t at = sizeof h;
  for (std::size_t i = 0; i < nv; ++i, at += 2) WriteU16(o + at, in_[l_.vars + i]);
  for (std::size_t i = 0; i < na; ++i, at += kArrayDescSize) {
    const std::uint8_t* a = in_.data() + l_.arrays + 4 * i;
    // The element size widens from one byte to two, and the bounds follow unchanged: {5, 1, 3, 0}
    // becomes {5, 0, 1, 3, 0}.
    WriteU16(o + at, a[0]);
    std::memcpy(o + at + 2, a + 1, 3);
  }
  if (!code_.empty()) std::memcpy(o + at, code_.data(), code_.size());
  at += code_.size();
  for (std::size_t i = 0; i < kV1LibSize * nl; ++i) WriteU16(o + at + 2 * i, in_[l_.libs + i]);
  if (l_.sym) BuildSymbols(o, sym);
  if (l_.obj) BuildObjects(o, obj);
}

// Checks size and version before anything else is read. On failure error holds the message; out is
// first touched by Build, after all checks have passed.
bool Translator::Run(std::vector<std::uint8_t>& out, std::string& error) {
  if (in_.size() < kHeaderSize) {
    error = Format("TranslateV1toV2: Self-check 5 failed: %d 0x%08lx 0x%08lx", 5,
                   static_cast<unsigned long>(kHeaderSize),
                   static_cast<unsigned long>(in_.size()));
    return false;
  }
  // Needs the size check above, as the whole header is read through this pointer. The struct is
  // packed, so its fields may lie at odd addresses.
  h_ = reinterpret_cast<const wire::Header*>(in_.data());
  if (h_->version != kVersion1 && h_->version != kVersion1b) {
    error = Format("TranslateV1ToV2: incompatible version %d.%d", h_->version >> 8,
                   h_->version & 0xFF);
    return false;
  }
  try {
    if (Layout() && ConvertCode()) {
      Build(out);
      return true;
    }
  } catch (const std::bad_alloc&) {
    error_ = "TranslateV1toV2: Cannot allocate pNewRawData";
  }
  error = error_;
  return false;
}

}  // namespace

// Replaces image only on success. The result grows in a separate vector because the translator
// reads the old image until the end; after a failure image still holds the old program.
bool TranslateV1toV2(std::vector<std::uint8_t>& image, std::string& error) {
  std::vector<std::uint8_t> out;
  if (!Translator(image).Run(out, error)) return false;
  image.swap(out);
  return true;
}

}  // namespace kx
