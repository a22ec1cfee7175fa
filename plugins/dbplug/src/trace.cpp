/*
 * Formats the trace lines and hands them to the log, each marked "@C". Values are not written
 * inline: AssignVariant first declares a numbered variable and assigns it, and the caller then
 * uses the returned name in its own line. The numbers come from one atomic counter shared with the
 * wrappers, so names do not collide across threads.
 */
#include "trace.h"

#include <cstdarg>

#include "dbaccess/dal.h"
#include "platform/text.h"
#include "runtime_link.h"
#include "values.h"

namespace dbp {

std::atomic<bool> g_trace{false};

namespace {
std::atomic<unsigned long> g_serial{0};

const char16_t* BasicType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_ERROR: case VT_DECIMAL: return u"Variant";
    case VT_I2: return u"Integer";
    case VT_I4: return u"Long";
    case VT_R4: return u"Single";
    case VT_R8: return u"Double";
    case VT_CY: return u"Currency";
    case VT_DATE: return u"Date";
    case VT_BSTR: return u"String";
    case VT_BOOL: return u"Boolean";
    case VT_UI1: return u"Byte";
    default: return nullptr;
  }
}

}  // namespace

// Returns the value before the increment, so the first serial is 0.
unsigned long NextSerial() { return g_serial++; }
void SkipSerials(unsigned long n) { g_serial += n; }

bool Tracing() { return g_trace.load(std::memory_order_relaxed); }

void TraceLine(const char16_t* fmt, ...) {
  if (!Tracing()) return;
  va_list ap;
  va_start(ap, fmt);
  std::u16string line = plat::FormatWV(fmt, ap);
  va_end(ap);
  // The limit holds for the text before the "@C " mark is added; longer lines lose their end.
  if (line.size() > 1023) line.resize(1023);
  LogLine(u"@C " + line);
}

void TraceCall(const char* function, const std::vector<std::u16string>& args) {
  if (!Tracing()) return;
  // The opens carry a connection string (argument 2) and a password
  // (argument 5): neither password reaches the log.
  std::string_view f(function);
  // Only these two functions get the masking below; other calls are logged with their arguments as
  // given.
  bool opens = f == "ABOpPub" || f == "ABOpPrv";
  std::u16string joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) joined += u", ";
    std::u16string a = args[i];
    if (opens && (i == 1 || i == 6)) a = dal::MaskPasswords(a);
    // An empty password stays empty, so the log still shows whether one was given.
    if (opens && i == 4 && !a.empty()) a = u"********";
    joined += a;
  }
  TraceLine(u" ");
  TraceLine(u"' %hs(%s)", function, joined.c_str());
}

// With the trace off no serial is used up and nothing is returned, so callers test Tracing() as
// well before they report a missing name. A Long of 42 with serial 7 gives "Dim Variant7 as Long",
// then "Variant7 = CLng(42)", and returns "Variant7".
std::optional<std::u16string> AssignVariant(const VARIANT& v) {
  if (!Tracing()) return std::nullopt;
  if (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND) return u" ";
  std::u16string name = plat::FormatW(u"Variant%lu", static_cast<unsigned long>(NextSerial()));
  const char16_t* type = BasicType(v.vt);
  if (!type) {
    TraceLine(u"' Error: variant type %d does not have a corresponding Visual Basic data type", static_cast<int>(v.vt));
    // The variable is still declared and named, so the line that uses it can be written.
    type = u"[vt does not have a corresponding VB data type]";
  }
  TraceLine(u"Dim %s as %s", name.c_str(), type);
  std::u16string text;
  // A value without a text (a type scripts cannot see) shows as its type.
  if (v.vt != VT_EMPTY && dbplugVariantToString(v, text) != 1) text = u"?";
  std::u16string expr;
  switch (v.vt) {
    case VT_EMPTY: expr = u"CVar(Empty)"; break;
    case VT_NULL: expr = u"CVar(Null)"; break;
    case VT_CY: expr = u"CCur(" + text + u"@)"; break;
    case VT_DATE: {
      // Built from the date fields rather than from the text above, which follows the plug-in's
      // date style.
      DateFields f = VariantDateToFields(v.date);
      expr = plat::FormatW(u"#%02hu%02hu%04hu %02hu:%02hu:%02hu#", static_cast<unsigned short>(f.month),
                           static_cast<unsigned short>(f.day), static_cast<unsigned short>(f.year),
                           static_cast<unsigned short>(f.hour), static_cast<unsigned short>(f.minute),
                           static_cast<unsigned short>(f.second));
      break;
    }
    case VT_BOOL: expr = v.boolVal ? u"CBool(True)" : u"CBool(False)"; break;
    case VT_I2: expr = u"CInt(" + text + u")"; break;
    case VT_I4: expr = u"CLng(" + text + u")"; break;
    case VT_R4: expr = u"CSng(" + text + u")"; break;
    case VT_R8: expr = u"CDbl(" + text + u")"; break;
    case VT_BSTR:
      if (text.size() > 65545) text.resize(65545);
      expr = u"CStr(\"" + text + u"\")";
      break;
    case VT_ERROR: expr = u"CVErr(" + text + u")"; break;
    case VT_DECIMAL: expr = u"CDec(" + text + u")"; break;
    case VT_UI1: expr = u"CByte(" + text + u")"; break;
    default: expr = plat::FormatW(u"ERROR: No Visual Basic conversion function for variants of type %d", static_cast<int>(v.vt));
  }
  TraceLine(u"%s = %s", name.c_str(), expr.c_str());
  return name;
}

}  // namespace dbp
