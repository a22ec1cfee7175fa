// Reader of the type-information text written by the object generator.
#include "com/typeinfo.h"

#include "platform/path.h"
#include "platform/text.h"

#include <charconv>

namespace com {
namespace {

// Empty fields are kept so that a field's index stays fixed: "a\t\tb" gives "a", "" and "b". Even
// an empty line yields one field, so f_[0] exists after a split. The views point into the line and
// own nothing.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> f;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    f.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return f;
    start = tab + 1;
  }
}

// from_chars takes no leading blanks and no plus sign, and the end check refuses trailing
// characters, so "12x" and "" both fail. Callers must test the result before reading out, since
// they pass uninitialised variables.
bool ParseInt(std::string_view s, std::int64_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// "VT_I4", "VT_USERDEFINED:Colour", "VT_PTR:ICounter".
bool ParseType(std::string_view s, VARTYPE& vt, std::string& ref) {
  std::size_t colon = s.find(':');
  ref = colon == std::string_view::npos ? std::string() : std::string(s.substr(colon + 1));
  if (!VarTypeFromName(s.substr(0, colon), vt)) return false;
  // A name after the colon is required for the two referring types and refused for the others:
  // "VT_PTR" and "VT_I4:Colour" both fail.
  return (vt == VT_USERDEFINED || vt == VT_PTR) == !ref.empty();
}

// Turns records into library entries one line at a time. Nesting is by position: a value, member,
// parameter, ProgID or implemented interface is attached to the last enum, interface, member or
// class read so far. Call SetLine before each Line so that references carry their line number, and
// Finish once after the last record. The library is filled through a reference and must outlive
// the parser.
class Parser {
 public:
  explicit Parser(TypeLibrary& lib) : lib_(lib) {}

  bool Line(std::string_view line, std::string& error) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines and comments are skipped before the header test, so they may stand above the
    // header.
    if (line.empty() || line.front() == '#') return true;
    f_ = SplitTabs(line);
    const std::string_view kw = f_[0];
    if (!seenHeader_) {
      if (kw != "qel-typeinfo" || Field(1) != "1") return Fail(error, "not a type-information file");
      seenHeader_ = true;
      return true;
    }
    if (kw == "library") return Library(error);
    if (kw == "enum") return Enum(error);
    if (kw == "value") return Value(error);
    if (kw == "interface") return Interface(error);
    if (kw == "method" || kw == "propget" || kw == "propput") return Member(error);
    if (kw == "param") return Param(error);
    if (kw == "coclass") return CoClass(error);
    if (kw == "progid") return ProgId(error);
    if (kw == "implements") return Implements(error);
    return Fail(error, "unknown record '" + std::string(kw) + "'");
  }

  // References are checked once every record is read: a member may name an
  // interface or enumeration declared after it. A class naming an interface
  // the library lacks is refused only when an object of it is declared.
  bool Finish(int& line, std::string& error) {
    // Zero blames the whole text; the loop then moves line to each reference's own record, so an
    // error names the place of use rather than the end of the text.
    line = 0;
    if (!seenHeader_) return Fail(error, "not a type-information file");
    for (const Reference& r : refs_) {
      line = r.line;
      if (r.vt == VT_PTR && !lib_.FindInterface(r.name))
        return Fail(error, "unknown interface '" + r.name + "'");
      if (r.vt == VT_USERDEFINED && !lib_.FindEnum(r.name))
        return Fail(error, "unknown enum '" + r.name + "'");
    }
    // The lookup result is used unchecked: Type records a reference for each VT_PTR member, and
    // the loop above has already refused those whose interface is missing.
    for (TypeInterface& i : lib_.interfaces)
      for (TypeMember& m : i.members)
        if (m.vt == VT_PTR) m.resultIid = lib_.FindInterface(m.refType)->iid;
    return true;
  }

  void SetLine(int line) { line_ = line; }

 private:
  // A missing field reads as empty, and the handler decides whether that is an error: an absent
  // help text is accepted, an absent number fails in ParseInt.
  std::string_view Field(std::size_t i) const { return i < f_.size() ? f_[i] : std::string_view(); }
  std::string Help(std::size_t i) const { return std::string(Field(i)); }

  struct Reference {
    int line;
    VARTYPE vt;
    std::string name;
  };

  // A type of a member or parameter; one naming an interface or enumeration
  // is checked by Finish.
  bool Type(std::size_t i, VARTYPE& vt, std::string& ref, std::string& error) {
    if (!ParseType(Field(i), vt, ref)) return Fail(error, "bad type '" + std::string(Field(i)) + "'");
    // Saved with the current line, because by the time Finish looks the name up the parser has
    // moved past the record.
    if (!ref.empty()) refs_.push_back({line_, vt, ref});
    return true;
  }

  static bool Fail(std::string& error, const std::string& what) {
    error = what;
    return false;
  }

  bool Guid(std::size_t i, GUID& g, std::string& error) {
    return GuidFromString(Field(i), g) || Fail(error, "bad GUID '" + std::string(Field(i)) + "'");
  }

  bool Library(std::string& error) {
    lib_.name = Field(1);
    lib_.help = Help(3);
    return Guid(2, lib_.guid, error);
  }

  bool Enum(std::string&) {
    lib_.enums.push_back({std::string(Field(1)), Help(2), {}});
    return true;
  }

  bool Value(std::string& error) {
    std::int64_t v;
    if (lib_.enums.empty()) return Fail(error, "value outside an enum");
    // Read as 64 bits first, so that a value such as 4294967296 is caught by the range test
    // instead of being cut down by the cast.
    if (!ParseInt(Field(2), v) || v < INT32_MIN || v > INT32_MAX)
      return Fail(error, "enum value is not a 32-bit integer");
    lib_.enums.back().values.emplace_back(std::string(Field(1)), static_cast<std::int32_t>(v));
    return true;
  }

  bool Interface(std::string& error) {
    TypeInterface i;
    i.name = Field(1);
    i.dual = Field(3) == "dual";
    if (!i.dual && Field(3) != "dispatch") return Fail(error, "interface kind must be dispatch or dual");
    i.help = Help(4);
    if (!Guid(2, i.iid, error)) return false;
    lib_.interfaces.push_back(std::move(i));
    return true;
  }

  bool Member(std::string& error) {
    if (lib_.interfaces.empty()) return Fail(error, "member outside an interface");
    TypeMember m;
    m.kind = f_[0] == "method" ? MemberKind::Method
             : f_[0] == "propget" ? MemberKind::PropGet : MemberKind::PropPut;
    m.name = Field(1);
    std::int64_t id;
    if (!ParseInt(Field(2), id) || id < INT32_MIN || id > INT32_MAX) return Fail(error, "bad DISPID");
    m.id = static_cast<DISPID>(id);
    if (!Type(3, m.vt, m.refType, error)) return false;
    m.help = Help(4);
    lib_.interfaces.back().members.push_back(std::move(m));
    return true;
  }

  bool Param(std::string& error) {
    if (lib_.interfaces.empty() || lib_.interfaces.back().members.empty())
      return Fail(error, "param outside a member");
    TypeParam p;
    p.name = Field(1);
    if (!Type(2, p.vt, p.refType, error)) return false;
    // Flags may follow in any order. A default implies optional: "default=5" stores the text "5",
    // the 8 being the length of the prefix, and "default=" alone still counts as a default, an
    // empty one.
    for (std::size_t i = 3; i < f_.size(); ++i) {
      if (f_[i] == "optional") {
        p.optional = true;
      } else if (f_[i].starts_with("default=")) {
        p.optional = p.hasDefault = true;
        p.defaultValue = f_[i].substr(8);
      } else {
        return Fail(error, "bad param flag '" + std::string(f_[i]) + "'");
      }
    }
    lib_.interfaces.back().members.back().params.push_back(std::move(p));
    return true;
  }

  bool CoClass(std::string& error) {
    TypeCoClass c;
    c.name = Field(1);
    c.help = Help(3);
    if (!Guid(2, c.clsid, error)) return false;
    lib_.coclasses.push_back(std::move(c));
    return true;
  }

  bool ProgId(std::string& error) {
    if (lib_.coclasses.empty()) return Fail(error, "progid outside a coclass");
    lib_.coclasses.back().progIds.emplace_back(Field(1));
    return true;
  }

  bool Implements(std::string& error) {
    if (lib_.coclasses.empty()) return Fail(error, "implements outside a coclass");
    TypeImplemented t;
    t.interfaceName = Field(1);
    for (std::size_t i = 2; i < f_.size(); ++i) {
      if (f_[i] == "default") t.isDefault = true;
      else if (f_[i] == "source") t.isSource = true;
      else return Fail(error, "bad implements flag '" + std::string(f_[i]) + "'");
    }
    lib_.coclasses.back().interfaces.push_back(std::move(t));
    return true;
  }

  TypeLibrary& lib_;
  std::vector<std::string_view> f_;
  bool seenHeader_ = false;
  int line_ = 0;
  std::vector<Reference> refs_;
};

// The text's library, or the number of the line at fault (0: the whole
// text) and what is wrong with it.
bool ParseText(std::string_view text, TypeLibrary& out, int& line, std::string& error) {
  // Built apart from out and moved over at the end, so a failed parse leaves the caller's library
  // as it was.
  TypeLibrary lib;
  Parser parser(lib);
  line = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view record = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    parser.SetLine(++line);
    if (!parser.Line(record, error)) return false;
  }
  if (!parser.Finish(line, error)) return false;
  out = std::move(lib);
  return true;
}

}  // namespace

// Counts the parameters that are not optional wherever they stand, so the result is a count and
// not the position of the last required one.
int TypeMember::RequiredCount() const {
  int n = 0;
  for (const TypeParam& p : params) n += p.optional ? 0 : 1;
  return n;
}

// The kind is part of the key, since a propget and a propput may share one name. The pointer
// refers into members and must not be kept once that vector grows or is replaced.
const TypeMember* TypeInterface::Find(std::string_view n, MemberKind kind) const {
  for (const TypeMember& m : members)
    if (m.kind == kind && plat::IEquals(m.name, n)) return &m;
  return nullptr;
}

const TypeMember* TypeInterface::FindById(DISPID id, MemberKind kind) const {
  for (const TypeMember& m : members)
    if (m.kind == kind && m.id == id) return &m;
  return nullptr;
}

bool TypeLibrary::Parse(std::string_view text, TypeLibrary& out, std::string& error) {
  int line = 0;
  if (ParseText(text, out, line, error)) return true;
  if (line > 0) error = "line " + std::to_string(line) + ": " + error;
  return false;
}

bool TypeLibrary::Load(const std::string& path, TypeLibrary& out, std::string& error) {
  std::string text;
  std::string resolved = plat::ResolvePath(path);
  if (resolved.empty() || !plat::ReadWholeFile(resolved, text)) {
    error = path + ": cannot read";
    return false;
  }
  int line = 0;
  if (ParseText(text, out, line, error)) return true;
  // Names the path as the caller gave it, not the resolved one, in the form "path:3: bad DISPID".
  error = path + (line > 0 ? ":" + std::to_string(line) + ": " : ": ") + error;
  return false;
}

const TypeCoClass* TypeLibrary::FindCoClass(std::string_view n) const {
  for (const TypeCoClass& c : coclasses)
    if (c.name == n) return &c;
  return nullptr;
}

const TypeCoClass* TypeLibrary::FindCoClassByClsid(const CLSID& clsid) const {
  for (const TypeCoClass& c : coclasses)
    if (c.clsid == clsid) return &c;
  return nullptr;
}

// ProgIDs are compared with IEquals, unlike class names, which need an exact match.
const TypeCoClass* TypeLibrary::FindCoClassByProgId(std::string_view progId) const {
  for (const TypeCoClass& c : coclasses)
    for (const std::string& p : c.progIds)
      if (plat::IEquals(p, progId)) return &c;
  return nullptr;
}

const TypeInterface* TypeLibrary::FindInterface(std::string_view n) const {
  for (const TypeInterface& i : interfaces)
    if (i.name == n) return &i;
  return nullptr;
}

const TypeInterface* TypeLibrary::FindInterfaceByIid(const IID& iid) const {
  for (const TypeInterface& i : interfaces)
    if (i.iid == iid) return &i;
  return nullptr;
}

const TypeEnum* TypeLibrary::FindEnum(std::string_view n) const {
  for (const TypeEnum& e : enums)
    if (e.name == n) return &e;
  return nullptr;
}

// The first entry is the fallback and a default one replaces it, the last default winning; sources
// are skipped. For A, then B marked default, the result is B. Null when no entry qualifies.
const TypeImplemented* TypeCoClass::Incoming() const {
  const TypeImplemented* pick = nullptr;
  for (std::size_t k = 0; k < interfaces.size(); ++k) {
    const TypeImplemented& t = interfaces[k];
    if ((k == 0 || t.isDefault) && !t.isSource) pick = &t;
  }
  return pick;
}

const TypeImplemented* TypeCoClass::Source() const {
  for (const TypeImplemented& t : interfaces)
    if (t.isSource) return &t;
  return nullptr;
}

// Null has two causes: the class has no incoming entry, or the entry names an interface the
// library lacks, which Finish lets through.
const TypeInterface* TypeLibrary::DefaultInterface(const TypeCoClass& c) const {
  const TypeImplemented* t = c.Incoming();
  return t ? FindInterface(t->interfaceName) : nullptr;
}

const TypeInterface* TypeLibrary::EventInterface(const TypeCoClass& c) const {
  const TypeImplemented* t = c.Source();
  return t ? FindInterface(t->interfaceName) : nullptr;
}

}  // namespace com
