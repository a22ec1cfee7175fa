// Named tables: engine-wide arrays of up to six dimensions whose elements are
// texts of a fixed maximum length.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bi_args.h"
#include "engine/runtime.h"
#include "engine/text.h"

namespace {

constexpr int kMaxDims = 6;
constexpr std::size_t kMaxName = 1024;
// Both limits of a dimension must lie below this, so 65534 is the highest index.
constexpr long kLimitEnd = 65535;

// All elements lie in one block of fixed-width cells, each size + 1 characters long, with the
// first index varying fastest. The shape does not change once the table is in g_tables.
struct NamedTable {
  std::u16string name;
  int dims = 1;
  // Only the first dims entries count. The extents are filled in after the limits have been
  // checked.
  long lower[kMaxDims] = {}, upper[kMaxDims] = {}, extent[kMaxDims] = {};
  std::size_t size = 0;    // longest value in characters
  std::size_t count = 0;   // elements
  std::vector<char16_t> data;

  // True for a table defined without limits, which gets the limits 1..1, and equally for one given
  // those limits explicitly. Such a table may be addressed without an index.
  bool single() const { return dims == 1 && lower[0] == 1 && upper[0] == 1; }
  // The extra character holds the terminator. The caller must pass an index below count, as
  // nothing is checked here.
  char16_t* element(std::size_t linear) { return data.data() + linear * (size + 1); }
};

// Held by pointer, so a table keeps its address when the vector grows.
std::vector<std::unique_ptr<NamedTable>> g_tables;   // in creation order

NamedTable* FindNamedTable(std::u16string_view name) {
  for (auto& t : g_tables)
    if (t->name == name) return t.get();
  return nullptr;
}

// An error line with a negative result.
void fail(long code, const char* msg) {
  bi_error("%s", msg);
  bi_ret_int(code);
}

// With quiet_result the error is reported but no result is set, which is what the builtins
// returning an element's text use.
NamedTable* find_or_fail(bool quiet_result) {
  NamedTable* t = FindNamedTable(bi_arg(0));
  if (!t) {
    bi_error("999 Table not found");
    if (!quiet_result) bi_ret_int(-6);
  }
  return t;
}

// The element addressed by the indexes in arguments 1 .. nidx; error code or 0.
long locate(NamedTable* t, int nidx, char16_t** out) {
  if (nidx == 0 && t->single()) {
    *out = t->element(0);
    return 0;
  }
  if (nidx != t->dims) {
    // Errors here are only reported; turning the returned code into the builtin's result is left
    // to the caller.
    bi_error("999 Invalid number of arguments");
    return -4;
  }
  std::size_t linear = 0, stride = 1;
  for (int i = 0; i < t->dims; ++i) {
    long idx = bi_int(1 + i, 0);
    if (idx < t->lower[i] || idx > t->upper[i]) {
      bi_error("999 Invalid indexes");
      return -3;
    }
    // With limits 1..3 and 0..4, the indexes (2, 3) give 1 * 1 + 3 * 3 = 10. The stride grows by
    // each extent in turn.
    linear += std::size_t(idx - t->lower[i]) * stride;
    stride *= std::size_t(t->extent[i]);
  }
  *out = t->element(linear);
  return 0;
}

// Extents are not compared: they follow from the limits, and the new table's are not computed yet.
bool same_shape(const NamedTable& t, const NamedTable& n) {
  if (t.size != n.size || t.dims != n.dims) return false;
  for (int i = 0; i < t.dims; ++i)
    if (t.lower[i] != n.lower[i] || t.upper[i] != n.upper[i]) return false;
  return true;
}

// Sets the error line and the result itself, so the caller only has to return on a nonzero code.
long check_new(const NamedTable& n) {
  // fail() returns nothing, so the comma expression supplies the code to return.
  if (n.name.find(u' ') != std::u16string::npos) return fail(-10, "999 Name may not contain spaces"), -10;
  if (n.name.size() > kMaxName) return fail(-10, "999 Name too long"), -10;
  if (n.size == 0) return fail(-7, "999 Element size cannot be zero"), -7;
  for (int i = 0; i < n.dims; ++i) {
    if (n.lower[i] >= kLimitEnd || n.upper[i] >= kLimitEnd) return fail(-3, "999 Table index out of range"), -3;
    if (n.lower[i] > n.upper[i]) {
      bi_error("999 Dimension %d lower limit %ld > upper limit %ld", i, n.lower[i], n.upper[i]);
      bi_ret_int(-8);
      return -8;
    }
  }
  return 0;
}

void bi_glb_dimx() {
  auto n = std::make_unique<NamedTable>();
  n->name = bi_arg(0);
  // The name plus pairs of limits makes an odd count, so an even count means a trailing element
  // size. Four arguments (name, 1, 10, 20) are one pair and size 20; without the 20 the size is
  // the maximum string length.
  bool sized = g_call.argc % 2 == 0;
  long size = sized ? bi_int(g_call.argc - 1, 0) : max_string_length();
  if (size > max_string_length()) return fail(-7, "999 Element size is longer than maximum QEL string");
  int pairs = (g_call.argc - 1 - sized) / 2;
  if (pairs > kMaxDims) {
    bi_error("999 Number of dimensions is higher than the maximum of %d", kMaxDims);
    return bi_ret_int(-9);
  }
  // A negative size becomes zero, which check_new() refuses for a new table.
  n->size = size < 0 ? 0 : static_cast<std::size_t>(size);
  n->dims = std::max(pairs, 1);
  for (int i = 0; i < n->dims; ++i) {
    n->lower[i] = pairs ? bi_int(1 + 2 * i, 0) : 1;
    n->upper[i] = pairs ? bi_int(2 + 2 * i, 0) : 1;
  }
  // Defining an existing table again with the same shape gives 1 and leaves its contents alone, so
  // several tasks can each define a table they share.
  if (NamedTable* old = FindNamedTable(n->name)) {
    if (same_shape(*old, *n)) return bi_ret_int(1);
    return fail(-5, "999 Table already exists with different dimensions");
  }
  if (check_new(*n) != 0) return;
  std::uint64_t count = 1;
  for (int i = 0; i < n->dims; ++i) {
    n->extent[i] = n->upper[i] - n->lower[i] + 1;
    count *= static_cast<std::uint64_t>(n->extent[i]);
  }
  // The limit is on characters, terminators included, and not on elements. With size 9 each
  // element takes 10, so 214748364 elements are the most allowed.
  if (count * (n->size + 1) > INT32_MAX) {
    bi_error("999 Number of elements cannot exceed %d", static_cast<int>(INT32_MAX / (n->size + 1)));
    return bi_ret_int(-8);
  }
  n->count = static_cast<std::size_t>(count);
  try {
    // The zero fill makes each element start as an empty text. The table joins g_tables only after
    // this has worked, so a failed allocation leaves no half-made entry.
    n->data.assign(n->count * (n->size + 1), u'\0');
    g_tables.push_back(std::move(n));
  } catch (const std::bad_alloc&) {
    return fail(-2, "999 Unable to allocate data block for table");
  }
  bi_ret_int(0);
}

bool fits(const NamedTable& t, const char16_t* v) {
  // A value of exactly size characters fits, because the cell has one more for the terminator.
  if (u16len(v) <= t.size) return true;
  bi_error("999 Value is longer than element size");
  bi_ret_int(-7);
  return false;
}

void bi_glb_setx() {
  NamedTable* t = find_or_fail(false);
  if (!t) return;
  char16_t* e = nullptr;
  // Two arguments are not indexes: the name in front and the value at the end.
  if (long r = locate(t, g_call.argc - 2, &e)) return bi_ret_int(r);
  const char16_t* v = bi_arg(g_call.argc - 1);
  if (!fits(*t, v)) return;
  std::size_t len = u16len(v);
  std::memcpy(e, v, len * 2);
  e[len] = 0;
  bi_ret_int(0);
}

void bi_glb_getx() {
  NamedTable* t = find_or_fail(true);
  char16_t* e = nullptr;
  // On an error the report has been made and no result is set.
  if (t && locate(t, g_call.argc - 1, &e) == 0) bi_ret_str(e);
}

void step(int delta) {
  NamedTable* t = find_or_fail(true);
  if (!t) return;
  char16_t* e = nullptr;
  if (long r = locate(t, g_call.argc - 1, &e)) return bi_ret_int(r);
  // The longest 32-bit number, -2147483648, needs 11 characters and a terminator.
  char16_t text[16];
  // Adding in 64 bits lets the clamp below catch the ends of the 32-bit range: 2147483647 plus one
  // stays 2147483647.
  std::int64_t v = std::int64_t(text_to_int(e)) + delta;
  int len = int_to_text(static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)), text);
  // Checked before the element is written, so a refused step leaves it as it was: with size 2,
  // "99" cannot become "100".
  if (static_cast<std::size_t>(len) > t->size) {
    bi_error("999 Result '%s' longer than maximum length %d", utf8(text).c_str(), static_cast<int>(t->size));
    return bi_ret_int(-7);
  }
  std::memcpy(e, text, (std::size_t(len) + 1) * 2);
  bi_ret_str(text);
}

void bi_glb_incx() { step(1); }
void bi_glb_decx() { step(-1); }

void bi_glb_setallx() {
  NamedTable* t = find_or_fail(false);
  if (!t) return;
  const char16_t* v = bi_arg(1);
  if (!fits(*t, v)) return;
  std::size_t len = u16len(v);
  for (std::size_t i = 0; i < t->count; ++i) {
    char16_t* e = t->element(i);
    std::memcpy(e, v, len * 2);
    e[len] = 0;
  }
  bi_ret_int(0);
}

void bi_glb_clrallx() {
  NamedTable* t = find_or_fail(false);
  if (!t) return;
  // Clears whole cells and not just their first characters; the shape stays.
  std::fill(t->data.begin(), t->data.end(), u'\0');
  bi_ret_int(0);
}

void bi_glb_nrdimsx() {
  // Zero matches the way a single-element table may be addressed, with no index.
  if (NamedTable* t = find_or_fail(false)) bi_ret_int(t->single() ? 0 : t->dims);
}

void bi_glb_getsizex() {
  if (NamedTable* t = find_or_fail(false)) bi_ret_int(static_cast<long>(t->size));
}

enum class Limit { Lower, Upper, Range };

void limit(Limit which) {
  if (g_call.argc != 1 && g_call.argc != 2) {
    if (which == Limit::Lower) bi_error("999 Invalid nr arg");
    else bi_error("999 Invalid number of arguments %d", g_call.argc);
    return bi_ret_int(-4);
  }
  NamedTable* t = find_or_fail(false);
  if (!t) return;
  int d = bi_int(1, 0);
  // Dimensions count from 0 here, so a table with two has 0 and 1. A left-out argument means the
  // first.
  if (d < 0 || d >= t->dims) {
    bi_error("999 Table does not have dimension %d", d);
    return bi_ret_int(-8);
  }
  bi_ret_int(which == Limit::Lower ? t->lower[d] : which == Limit::Upper ? t->upper[d] : t->extent[d]);
}

}  // namespace

bool BiGlbxOnPymStart() {
  bi_register({
      {Builtin::glb_dimx, bi_glb_dimx},
      {Builtin::glb_setx, bi_glb_setx},
      {Builtin::glb_getx, bi_glb_getx},
      {Builtin::glb_incx, bi_glb_incx},
      {Builtin::glb_decx, bi_glb_decx},
      {Builtin::glb_setallx, bi_glb_setallx},
      {Builtin::glb_clrallx, bi_glb_clrallx},
      {Builtin::glb_nrdimsx, bi_glb_nrdimsx},
      {Builtin::glb_getsizex, bi_glb_getsizex},
      {Builtin::glb_lowerx, [] { limit(Limit::Lower); }},
      {Builtin::glb_upperx, [] { limit(Limit::Upper); }},
      {Builtin::glb_rangex, [] { limit(Limit::Range); }},
  });
  // Tables do not outlive a run: each start begins with none.
  g_tables.clear();
  return true;
}

void BiGlbxOnPymStop() { g_tables.clear(); }
