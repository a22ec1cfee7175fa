// Criteria of Filter and Find over the kept rows: comparisons of a field with
// a literal ('text', #date#, number, NULL), joined by AND and OR, with
// parentheses; LIKE takes * or % as any run of characters. Text compares
// without regard to case.
#include <cmath>

#include "model.h"
#include "platform/text.h"

namespace dal {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };

// The column tells the two kinds apart: -1 marks an inner node, which uses isOr and parts, and a
// leaf uses op and literal. It is an index into the columns given to ParseCriteria, so a tree fits
// only rows with the same column order.
struct Criteria {
  // A leaf compares a column with a literal; an inner node joins its parts.
  int column = -1;
  Op op = Op::Eq;
  com::Variant literal;
  bool isOr = false;
  std::vector<std::shared_ptr<Criteria>> parts;
};

namespace {

// Booleans and dates count as numbers, so a date field compares with a #date# literal by value.
bool IsNumber(const VARIANT& v) {
  switch (v.vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY: case VT_BOOL: case VT_DATE:
      return true;
    default:
      return false;
  }
}

// NAN marks a value that does not convert, which CompareValues tests for before it trusts the
// result.
double NumberOf(const VARIANT& v) {
  com::Variant d;
  if (FAILED(VariantChangeType(&d, &v, 0, VT_R8))) return NAN;
  return d.dblVal;
}

// Upper case on both sides is what makes comparisons and LIKE ignore case.
std::u16string TextOf(const VARIANT& v) {
  std::u16string t;
  TextOfValue(v, t);
  return plat::U16Upper(t);
}

// The pattern must cover the whole text, so B does not match ABC but *B* does. A wildcard tries
// each possible run, from the empty one to all of the rest: with A* against A, the star meets an
// empty text and matches at i = 0.
bool Glob(std::u16string_view p, std::u16string_view s) {
  if (p.empty()) return s.empty();
  if (p[0] == u'*' || p[0] == u'%') {
    for (std::size_t i = 0; i <= s.size(); ++i)
      if (Glob(p.substr(1), s.substr(i))) return true;
    return false;
  }
  return !s.empty() && p[0] == s[0] && Glob(p.substr(1), s.substr(1));
}

// Recursive descent over s_, with i_ as the next unread character. It keeps a view and a
// reference, so text and columns must outlive the parser; the finished tree refers to neither.
class Parser {
 public:
  Parser(std::u16string_view text, const std::vector<Column>& cols) : s_(text), cols_(cols) {}

  std::shared_ptr<Criteria> Parse(std::u16string& error) {
    auto c = Expr(u"OR");
    Blanks();
    // Catches leftovers after a complete expression, such as a surplus closing parenthesis.
    if (c && i_ != s_.size()) error_ = u"Unexpected text in the criteria: " + std::u16string(s_.substr(i_));
    error = error_;
    return error_.empty() ? c : nullptr;
  }

 private:
  void Blanks() {
    while (i_ < s_.size() && (s_[i_] == u' ' || s_[i_] == u'\t')) ++i_;
  }

  // Moves past the word only if it matches as a whole; otherwise just blanks are skipped.
  bool Word(std::u16string_view w) {
    Blanks();
    if (s_.size() - i_ < w.size() || plat::U16ICompare(s_.substr(i_, w.size()), w) != 0) return false;
    std::size_t end = i_ + w.size();
    // OR must not match the start of ORDER. Characters beyond ASCII are replaced by x, so they
    // count as letters and are not passed to isalnum.
    if (end < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[end] < 128 ? s_[end] : 'x')) || s_[end] == u'_')) return false;
    i_ = end;
    return true;
  }

  // One method serves both levels: OR joins AND expressions, and AND joins factors, so AND binds
  // tighter. A = 1 OR B = 2 AND C = 3 becomes an OR of A and the AND of B and C.
  std::shared_ptr<Criteria> Expr(std::u16string_view joiner) {
    bool isOr = joiner == u"OR";
    auto first = isOr ? Expr(u"AND") : Factor();
    if (!first) return nullptr;
    auto node = std::make_shared<Criteria>();
    node->isOr = isOr;
    node->parts.push_back(first);
    while (Word(joiner)) {
      auto next = isOr ? Expr(u"AND") : Factor();
      if (!next) return nullptr;
      node->parts.push_back(next);
    }
    // A single part is returned without a wrapper, so a plain comparison yields just its leaf.
    return node->parts.size() == 1 ? first : node;
  }

  std::shared_ptr<Criteria> Factor() {
    Blanks();
    if (i_ < s_.size() && s_[i_] == u'(') {
      ++i_;
      auto c = Expr(u"OR");
      Blanks();
      if (!c) return nullptr;
      if (i_ >= s_.size() || s_[i_] != u')') return Fail(u"A parenthesis is not closed in the criteria.");
      ++i_;
      return c;
    }
    auto leaf = std::make_shared<Criteria>();
    std::u16string name;
    // Brackets are needed for a name with a blank or a comparison sign in it, because an
    // unbracketed name ends there.
    if (i_ < s_.size() && s_[i_] == u'[') {
      std::size_t end = s_.find(u']', i_);
      if (end == std::u16string_view::npos) return Fail(u"A field name in brackets is not closed.");
      name = s_.substr(i_ + 1, end - i_ - 1);
      i_ = end + 1;
    } else {
      while (i_ < s_.size() && s_[i_] != u' ' && s_[i_] != u'=' && s_[i_] != u'<' && s_[i_] != u'>') name += s_[i_++];
    }
    for (std::size_t k = 0; k < cols_.size(); ++k)
      if (plat::U16ICompare(cols_[k].name, name) == 0) leaf->column = static_cast<int>(k);
    if (leaf->column < 0) return Fail(u"'" + name + u"' is not a field of the recordset.");
    Blanks();
    // The two-character signs come first: if < were tried before <=, the criteria Age <= 3 would
    // leave =3 to be read as the value, and fail.
    struct Sym {
      const char16_t* text;
      Op op;
    } syms[] = {{u"<>", Op::Ne}, {u"<=", Op::Le}, {u">=", Op::Ge}, {u"=", Op::Eq}, {u"<", Op::Lt}, {u">", Op::Gt}};
    bool found = false;
    for (const Sym& sym : syms) {
      std::u16string_view t(sym.text);
      if (s_.substr(i_, t.size()) == t) {
        leaf->op = sym.op;
        i_ += t.size();
        found = true;
        break;
      }
    }
    if (!found && Word(u"LIKE")) {
      leaf->op = Op::Like;
      found = true;
    }
    if (!found) return Fail(u"The criteria lack a comparison after '" + name + u"'.");
    if (!Literal(leaf->literal)) return nullptr;
    return leaf;
  }

  bool Literal(com::Variant& out) {
    Blanks();
    // Fail returns a null tree pointer, but this method returns bool; the comma discards the
    // pointer and yields false.
    if (i_ >= s_.size()) return Fail(u"The criteria end before a value."), false;
    char16_t q = s_[i_];
    if (q == u'\'' || q == u'#') {
      std::u16string v;
      std::size_t k = i_ + 1;
      for (;; ++k) {
        if (k >= s_.size()) return Fail(u"A quoted value is not closed in the criteria."), false;
        if (s_[k] == q) {
          // A doubled quote inside text stands for one, so 'O''Brien' gives O'Brien. Dates between
          // # signs have no such escape.
          if (q == u'\'' && k + 1 < s_.size() && s_[k + 1] == q) {
            v += q;
            ++k;
            continue;
          }
          break;
        }
        v += s_[k];
      }
      i_ = k + 1;
      if (q == u'\'') {
        out = com::Variant::Str(v);
        return true;
      }
      com::Variant t = com::Variant::Str(v);
      if (FAILED(VariantChangeType(&out, &t, 0, VT_DATE))) return Fail(u"'" + v + u"' is not a date."), false;
      return true;
    }
    if (Word(u"NULL")) {
      out.vt = VT_NULL;
      return true;
    }
    // Stops at a closing parenthesis so that Factor still finds it after the 3 in (Age > 3).
    std::u16string num;
    while (i_ < s_.size() && s_[i_] != u' ' && s_[i_] != u')') num += s_[i_++];
    com::Variant t = com::Variant::Str(num);
    if (FAILED(VariantChangeType(&out, &t, 0, VT_R8))) return Fail(u"'" + num + u"' is not a value."), false;
    return true;
  }

  std::shared_ptr<Criteria> Fail(std::u16string e) {
    // Keeps the first message, the one closest to the cause.
    if (error_.empty()) error_ = std::move(e);
    return nullptr;
  }

  std::u16string_view s_;
  std::size_t i_ = 0;
  const std::vector<Column>& cols_;
  std::u16string error_;
};

}  // namespace

int CompareValues(const VARIANT& a, const VARIANT& b) {
  bool an = a.vt == VT_NULL || a.vt == VT_EMPTY, bn = b.vt == VT_NULL || b.vt == VT_EMPTY;
  // Null and empty rank as equal and before every other value.
  if (an || bn) return an == bn ? 0 : an ? -1 : 1;
  if (IsNumber(a) && IsNumber(b)) {
    double x = NumberOf(a), y = NumberOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // The number 9 sorts before the text 10 here, whereas as texts 10 would come first. If either
  // side does not read as a number, both are compared as text below.
  if (IsNumber(a) != IsNumber(b)) {   // a number against text that reads as one
    double x = NumberOf(a), y = NumberOf(b);
    if (!std::isnan(x) && !std::isnan(y)) return x < y ? -1 : x > y ? 1 : 0;
  }
  std::u16string x = TextOf(a), y = TextOf(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

std::shared_ptr<Criteria> ParseCriteria(std::u16string_view text, const std::vector<Column>& columns,
                                        std::u16string& error) {
  return Parser(text, columns).Parse(error);
}

bool Matches(const Criteria& c, const std::vector<com::Variant>& values) {
  if (c.column < 0) {
    for (const auto& p : c.parts) {
      bool m = Matches(*p, values);
      // Stops as soon as the result is settled: at the first true part of an OR or the first false
      // part of an AND.
      if (m == c.isOr) return m;
    }
    return !c.isOr;
  }
  const VARIANT& v = values[static_cast<std::size_t>(c.column)];
  // A NULL literal works as a null test with = and <>; other comparisons with it match nothing.
  if (c.literal.vt == VT_NULL) {
    bool isNull = v.vt == VT_NULL;
    return c.op == Op::Eq ? isNull : c.op == Op::Ne ? !isNull : false;
  }
  // A null field matches no other literal, not even with <>: City <> 'Rome' leaves out rows whose
  // City is null.
  if (v.vt == VT_NULL) return false;
  if (c.op == Op::Like) return Glob(TextOf(c.literal), TextOf(v));
  int r = CompareValues(v, c.literal);
  switch (c.op) {
    case Op::Eq: return r == 0;
    case Op::Ne: return r != 0;
    case Op::Lt: return r < 0;
    case Op::Gt: return r > 0;
    case Op::Le: return r <= 0;
    case Op::Ge: return r >= 0;
    default: return false;
  }
}

}  // namespace dal
