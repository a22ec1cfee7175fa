// What every client library shares: connection-string parsing and masking,
// the provider choice, column types of declared SQL types and the values
// between text and variants.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/text.h"
#include "session.h"

namespace dal {

namespace {

// Parses connection strings, picks the client library from them, and converts values between text,
// integers and variants for the sessions. OpenSession parses the text once and passes both the
// pairs and the original request to one of three openers, so an opener can read either. Parse is
// the base of the first half: masking and the provider choice work on its pairs, and keys are
// compared without regard to case. The value functions depend on the column type that
// TypeOfDeclaration derives from a declared SQL type. No function keeps state between calls.
bool KeyIs(std::u16string_view key, std::u16string_view name) { return plat::U16ICompare(key, name) == 0; }

std::u16string Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return std::u16string(s);
}

bool Contains(const std::u16string& upper, std::u16string_view part) { return upper.find(part) != std::u16string::npos; }

}  // namespace

// Reads one pair per round, and i moves past the semicolon that ends it. Pairs keep their order
// and duplicates stay. A quoted value without its closing mark runs to the end of the text.
ConnectionString ConnectionString::Parse(std::u16string_view text) {
  ConnectionString cs;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t eq = text.find(u'=', i);
    std::size_t semi = text.find(u';', i);
    // A segment with no '=' before its semicolon becomes a key with an empty value: in "Foo;A=1"
    // the semicolon at 3 comes before the '=' at 5, so "Foo" stands alone. Blank segments, as in
    // ";;", add nothing.
    if (eq == std::u16string_view::npos || (semi != std::u16string_view::npos && semi < eq)) {
      std::u16string lone = Trim(text.substr(i, semi == std::u16string_view::npos ? text.size() - i : semi - i));
      if (!lone.empty()) cs.pairs.emplace_back(lone, u"");
      if (semi == std::u16string_view::npos) break;
      i = semi + 1;
      continue;
    }
    std::u16string key = Trim(text.substr(i, eq - i));
    std::size_t v = eq + 1;
    while (v < text.size() && text[v] == u' ') ++v;
    std::u16string value;
    // The first character after the blanks decides how the value ends. A zero stands for the end
    // of the text and leads to the unquoted branch, which then yields an empty value.
    char16_t open = v < text.size() ? text[v] : 0;
    char16_t close = open == u'{' ? u'}' : open;
    if (open == u'{' || open == u'"' || open == u'\'') {
      std::size_t k = v + 1;
      while (k < text.size()) {
        if (text[k] == close) {
          if (k + 1 < text.size() && text[k + 1] == close) {   // doubled: one of it
            value += close;
            k += 2;
            continue;
          }
          break;
        }
        value += text[k++];
      }
      // k is on the closing mark here, so semicolons inside the quotes do not end the pair:
      // "{a;b};C=1" gives "a;b" and goes on at "C".
      std::size_t end = text.find(u';', k);
      i = end == std::u16string_view::npos ? text.size() : end + 1;
    } else {
      std::size_t end = text.find(u';', v);
      value = Trim(text.substr(v, end == std::u16string_view::npos ? text.size() - v : end - v));
      i = end == std::u16string_view::npos ? text.size() : end + 1;
    }
    if (!key.empty()) cs.pairs.emplace_back(key, value);
  }
  return cs;
}

// The order of the keys asked for decides, not the order in the string: asking for "Data Source",
// then "Database" in "Database=a;Data Source=b" gives "b". Of duplicate pairs the first wins. An
// empty result may also mean a key with an empty value; Has tells the two apart.
std::u16string ConnectionString::Get(std::initializer_list<std::u16string_view> keys) const {
  for (std::u16string_view k : keys)
    for (const auto& [key, value] : pairs)
      if (KeyIs(key, k)) return value;
  return {};
}

bool ConnectionString::Has(std::initializer_list<std::u16string_view> keys) const {
  for (std::u16string_view k : keys)
    for (const auto& p : pairs)
      if (KeyIs(p.first, k)) return true;
  return false;
}

// Rebuilds the string from its parsed pairs, so blanks around keys and the original quoting are
// not kept. The mask has a fixed length and does not show how long the password is.
std::u16string MaskPasswords(std::u16string_view text) {
  ConnectionString cs = ConnectionString::Parse(text);
  std::u16string out;
  for (const auto& [key, value] : cs.pairs) {
    if (!out.empty()) out += u';';
    out += key;
    if (KeyIs(key, u"Password") || KeyIs(key, u"PWD")) {
      out += u"=********";
    } else if (!value.empty() || text.find(key + u"=") != std::u16string_view::npos) {
      // A value with a semicolon or brace must be braced again, or the output would split in the
      // wrong place. "a;b}" becomes "{a;b}}}", which Parse reads back as "a;b}".
      bool quote = value.find_first_of(u";{}") != std::u16string::npos;
      out += u'=';
      if (quote) {
        out += u'{';
        for (char16_t c : value) {
          out += c;
          if (c == u'}') out += c;
        }
        out += u'}';
      } else {
        out += value;
      }
    }
  }
  return out;
}

// A provider named in the string wins over the one in the request. An unknown name fails here and
// does not fall back to ODBC.
std::unique_ptr<Session> OpenSession(const OpenRequest& r, Failure& f) {
  ConnectionString cs = ConnectionString::Parse(r.text);
  std::u16string provider = cs.Get({u"Provider"});
  if (provider.empty()) provider = r.provider;
  std::u16string p = plat::U16Upper(provider);
  if (p == u"SQLITE" || p == u"SQLITE3") return OpenSqlite(cs, r, f);
  if (p == u"POSTGRESQL" || p == u"POSTGRES" || p == u"PGSQL") return OpenPostgres(cs, r, f);
  if (p == u"MSDASQL" || p == u"ODBC") return OpenOdbc(cs, r, f);
  if (!p.empty()) {
    f = {adErrProviderNotFound, u"Provider cannot be found. It may not be properly installed.", u"IM003", 0,
         u"Provider"};
    return nullptr;
  }
  // Without a provider: ODBC names its data source by DSN or driver; a data
  // source alone is a database file of the embedded engine; anything else
  // goes to ODBC, whose manager says what is missing.
  if (cs.Has({u"DSN", u"Driver", u"FILEDSN"})) return OpenOdbc(cs, r, f);
  if (cs.Has({u"Data Source"})) return OpenSqlite(cs, r, f);
  return OpenOdbc(cs, r, f);
}

namespace {

// Every UTF-16 unit from 0x80 up is accepted, so accented letters and both halves of a surrogate
// pair pass.
bool IdentifierStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80; }
bool IdentifierPart(char16_t c) { return IdentifierStart(c) || (c >= u'0' && c <= u'9') || c == u'$'; }
constexpr std::size_t kMostNameParts = 2;

}  // namespace

// Takes one part per round: "sales.total" gives "sales" and "total". "a.b.c" fails at its third
// part because two are already stored, and "a." fails on the empty part after the dot. After a
// failure, parts may still hold those accepted before it.
bool ProcedureNameParts(std::u16string_view name, std::vector<std::u16string>& parts) {
  parts.clear();
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = name.find(u'.', start);
    std::u16string_view part = name.substr(start, dot == std::u16string_view::npos ? dot : dot - start);
    if (part.empty() || !IdentifierStart(part.front()) ||
        !std::all_of(part.begin(), part.end(), IdentifierPart) || parts.size() == kMostNameParts)
      return false;
    parts.emplace_back(part);
    if (dot == std::u16string_view::npos) return true;
    start = dot + 1;
  }
}

// The whole name goes into one pair of quotes with inner quotes doubled, so a dot does not
// separate a schema: sales.orders becomes the single name "sales.orders".
std::u16string Session::QuoteName(std::u16string_view name) const {
  std::u16string q = u"\"";
  for (char16_t c : name) {
    q += c;
    if (c == u'"') q += c;
  }
  return q + u"\"";
}

// The tests look for substrings, so their order matters: BIGINT and SMALLINT also contain INT, and
// DATETIME contains both DATE and TIME. An empty declaration gives adEmpty, meaning undecided,
// while an unknown one is treated as text.
long TypeOfDeclaration(std::u16string_view decl) {
  std::u16string u = plat::U16Upper(decl);
  if (u.empty()) return adEmpty;
  if (Contains(u, u"BIGINT") || Contains(u, u"INT8")) return adBigInt;
  if (Contains(u, u"SMALLINT") || Contains(u, u"INT2")) return adSmallInt;
  if (Contains(u, u"INT")) return adInteger;
  // BIT must match as a whole, so "BIT VARYING" falls through to text.
  if (Contains(u, u"BOOL") || u == u"BIT") return adBoolean;
  if (Contains(u, u"CHAR") || Contains(u, u"CLOB") || Contains(u, u"TEXT")) return adVarWChar;
  if (Contains(u, u"BLOB") || Contains(u, u"BINARY") || Contains(u, u"BYTEA")) return adVarBinary;
  if (Contains(u, u"MONEY") || Contains(u, u"CURRENCY")) return adCurrency;
  if (Contains(u, u"REAL") && !Contains(u, u"DOUBLE")) return adSingle;
  if (Contains(u, u"FLOA") || Contains(u, u"DOUB")) return adDouble;
  if (Contains(u, u"TIMESTAMP") || Contains(u, u"DATETIME")) return adDBTimeStamp;
  if (Contains(u, u"DATE")) return adDBDate;
  if (Contains(u, u"TIME")) return adDBTime;
  if (Contains(u, u"DEC") || Contains(u, u"NUMERIC")) return adNumeric;
  if (Contains(u, u"UUID") || Contains(u, u"GUID")) return adGUID;
  return adVarWChar;
}

namespace {

// VT_BSTR means that the value stays text. Big integers, numerics, GUIDs and binary columns take
// that way.
VARTYPE VarTypeOfColumn(long type) {
  switch (type) {
    case adSmallInt: return VT_I2;
    case adInteger: return VT_I4;
    case adSingle: return VT_R4;
    case adDouble: return VT_R8;
    case adCurrency: return VT_CY;
    case adBoolean: return VT_BOOL;
    case adTinyInt: return VT_I1;
    case adUnsignedTinyInt: return VT_UI1;
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp: return VT_DATE;
    default: return VT_BSTR;
  }
}

// "$1,234.50" and "-12.5" alike: the digits, the sign and the point.
std::u16string MoneyDigits(std::u16string_view text) {
  std::u16string d;
  for (char16_t c : text)
    if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-') d += c;
  return d;
}

}  // namespace

com::Variant ValueOfText(std::u16string_view text, long type) {
  VARTYPE vt = VarTypeOfColumn(type);
  if (vt == VT_BSTR) return com::Variant::Str(text);
  com::Variant s = com::Variant::Str(text);
  if (type == adBoolean && (text == u"t" || text == u"f")) return com::Variant::Bool(text == u"t");
  if (type == adCurrency) s = com::Variant::Str(MoneyDigits(text));
  // "2024-05-01 12:30:45.123+02" is cut to its first 19 characters, "2024-05-01 12:30:45". The
  // zone is dropped, not applied to the time.
  if (vt == VT_DATE && text.size() > 19 && text[10] == u' ')   // fractions and zones of timestamps
    s = com::Variant::Str(text.substr(0, 19));
  com::Variant out;
  // The fallback is the text as it came in, not the form shortened or stripped above.
  if (FAILED(VariantChangeType(&out, &s, 0, vt))) return com::Variant::Str(text);
  return out;
}

// 2147483647 becomes a VT_I4 and 2147483648 becomes text. In adBigInt and adNumeric columns even 5
// is returned as "5", so small and large values of such a column share one variant type.
com::Variant ValueOfInteger(long long v, long type) {
  if (type == adBoolean) return com::Variant::Bool(v != 0);
  if (type != adBigInt && type != adNumeric && v >= INT32_MIN && v <= INT32_MAX)
    return com::Variant::I4(static_cast<LONG>(v));
  return com::Variant::Utf8(std::to_string(v));
}

// False means there is no text to give, and out is left untouched. The cases that fill buf share
// the conversion at the end.
bool TextOfValue(const VARIANT& v, std::u16string& out) {
  char buf[64];
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR: return false;
    case VT_BSTR: out = com::BstrView(v.bstrVal); return true;
    case VT_BOOL: out = v.boolVal ? u"1" : u"0"; return true;
    // 17 significant digits are enough to read any double back exactly, and 9 are enough for a
    // float.
    case VT_R8: std::snprintf(buf, sizeof buf, "%.17g", v.dblVal); break;
    case VT_R4: std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v.fltVal)); break;
    case VT_DATE: {
      double days = std::floor(v.date);
      long secs = std::lround((v.date - days) * 86400.0);
      // Civil date of the day number (days from 30 December 1899).
      long long z = static_cast<long long>(days) - 25569 + 719468;
      // Counts in eras of 400 years, 146097 days each, with years starting on 1 March so that a
      // leap day comes last. Day 25569 gives z = 719468, era 4, yoe 369, doy 306 and mp 10, hence
      // 1 January; the months up to February add one year, which makes 1970.
      long long era = (z >= 0 ? z : z - 146096) / 146097;
      unsigned doe = static_cast<unsigned>(z - era * 146097);
      unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
      unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
      unsigned mp = (5 * doy + 2) / 153;
      unsigned d = doy - (153 * mp + 2) / 5 + 1;
      unsigned m = mp < 10 ? mp + 3 : mp - 9;
      long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
      std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02ld:%02ld:%02ld", y, m, d, secs / 3600, secs / 60 % 60,
                    secs % 60);
      break;
    }
    default: {
      com::Variant t;
      if (FAILED(VariantChangeType(&t, &v, 0, VT_BSTR))) return false;
      out = com::BstrView(t.bstrVal);
      return true;
    }
  }
  out = plat::Utf8ToU16(buf);
  return true;
}

// Two digits per byte, high half first: 0x1F gives "1F". With n = 0 the pointer is not read, so it
// may be null.
std::u16string HexOf(const unsigned char* p, std::size_t n) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string s;
  s.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

}  // namespace dal
