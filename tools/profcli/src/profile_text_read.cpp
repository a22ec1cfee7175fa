// Reading profile text: each entry line sets one key, or (parse only) is
// printed in listing form.
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "enum_keys.h"
#include "profile_text.h"
#include "outputs.h"
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/textfile.h"

namespace {

constexpr int kLineBufferSize = 2048;
const char* const kRegIdPrefix = "REGID_";

bool RegIdFromName(const std::string& name, int32_t* id) {
  int value = 0;
  if (!StrOptTypeNameToEnum(name.c_str(), kRegIdPrefix, &value)) return false;
  *id = value;
  return true;
}

// All growth of the path goes through here, which keeps count within the ids array.
bool AppendId(PROFILELINE& out, int32_t id) {
  if (out.count >= PROFILE_MAX_CD)
    return ERRSTORE(), Err_(15, "%d excedes Profile depth max of %d", out.count + 1, PROFILE_MAX_CD);
  out.ids[out.count++] = id;
  return true;
}

// "Devs" or "Devs[3]" / "Techs[R4DxMedia]".
bool ParsePathElement(const std::string& element, PROFILELINE& out) {
  // A bracketed element takes two places in the path: "Devs[3]" appends the id of Devs and then
  // the numbered id 0x80000003.
  const size_t open = element.find('[');
  int32_t regid = 0;
  if (!RegIdFromName(element.substr(0, open), &regid) || !AppendId(out, regid)) return false;
  if (open == std::string::npos) return true;
  const size_t close = element.find(']', open);
  if (close == std::string::npos)
    return ERRSTORE(), Err_(8, "Bad OVP file format. Missing ']' after '%s'", element.c_str());
  int32_t id = 0;
  return ParseProfileIndex(regid, element.substr(open + 1, close - open - 1).c_str(), &id) &&
         AppendId(out, id);
}

// Empty pieces are skipped, so the leading backslash adds nothing: "\Techs[R4DxMedia]\Devs[0]"
// gives four ids. An empty path succeeds with none.
bool ParsePath(const std::string& path, PROFILELINE& out) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start && !ParsePathElement(path.substr(start, end - start), out)) return false;
    start = end + 1;
  }
  return true;
}

// Out-of-range numbers are clamped: "3000000000" becomes 2147483647. strtoll saturates in the same
// way, so longer digit strings clamp too.
int32_t DecimalValue(const char* text) {
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool SetEnumValue(PROFILELINE& line, const EnumKey& values, const char* text) {
  line.type = REGTYPE_Int;
  // A null prefix marks the call-control library, whose names have their own lookup; a negative
  // result there rejects the line.
  if (!values.prefix) {
    line.value = StrToCCLib(text);
    return line.value >= 0;
  }
  int v = 0;
  if (!StrOptTypeNameToEnum(text, values.prefix, &v)) return false;
  line.value = v;
  return true;
}

// The keys whose Int value may also be a name outside symbolic mode.
const char* NamedIntPrefix(int32_t key) {
  switch (key) {
    case REGID_TechType: return "TECHTYPE_";
    case REGID_ResType: return "RESTYPE_";
    case REGID_AudioFormatCoding: return "CODING_";
    default: return nullptr;
  }
}

// The return value tells whether the question could be answered; the answer itself goes to
// applies. The key is tested at the profile's current position, so Cd must come first.
bool Applies(CProfile& profile, const PROFILELINE& line, bool* applies) {
  bool exists = false;
  switch (line.update) {
    case REGUPD_Set: *applies = true; return true;
    case REGUPD_IfExists:
    case REGUPD_IfMissing:
      if (!profile.IdExists(line.key, &exists)) return false;
      *applies = exists == (line.update == REGUPD_IfExists);
      return true;
    default:
      return ERRSTORE(), Err_(12, "Internal ERROR: unknown REGUPD update type %d", line.update);
  }
}

// The order matters: parsing supplies the path, Cd moves to it, and only then can the key's
// existence be tested. A line whose condition is not met counts as success and does nothing, so a
// parse-only run does not print it either.
bool ApplyText(const char* text, CProfile& profile, bool merge) {
  PROFILELINE line;
  bool applies = false;
  if (!ParseProfileLine(text, line) || !profile.Cd(line.ids, line.count) ||
      !Applies(profile, line, &applies))
    return false;
  return !applies || ApplyProfileLine(merge, profile, line);
}

}  // namespace

// Runs on the whole line, so blanks at the end of a string value are lost as well.
void TrimLineEnd(char* line) {
  size_t n = std::strlen(line);
  while (n > 0 && std::strchr(" \t\n\r", line[n - 1])) line[--n] = '\0';
}

// Checks the characters only, not the range; DecimalValue clamps what is too large.
bool IsIntegerText(const char* text) {
  if (*text == '+' || *text == '-') ++text;
  else if (*text == '\0') return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

bool ParseArrayIndex(const char* text, int32_t* number) {
  if (!IsIntegerText(text)) return ERRSTORE(), Err_(4, "%s is not a valid array index", text);
  *number = DecimalValue(text);
  return true;
}

// Under Techs, and under the keys NamedIntPrefix knows, the index is an enumeration name;
// elsewhere it is a decimal number. Bit 31 is then set, so index 0 becomes 0x80000000 and cannot
// be confused with a plain key id.
bool ParseProfileIndex(int32_t element, const char* text, int32_t* id) {
  const char* prefix = element == REGID_Techs ? "TECHTYPE_" : NamedIntPrefix(element);
  int32_t index = 0;
  if (prefix) {
    int v = 0;
    if (!StrOptTypeNameToEnum(text, prefix, &v)) return false;
    index = v;
  } else if (!ParseArrayIndex(text, &index)) {
    return false;
  }
  *id = index | kNumbered;
  return true;
}

// In symbolic mode an enum-valued key accepts nothing but its enumeration, and a failed lookup
// rejects the line. For other keys the type follows from the text, tried in order: "TRUE" is a
// Bool, "12" an Int, "12a" a Str. line.key must already be set.
bool ParseProfileValue(PROFILELINE& line, const char* text) {
  const EnumKey* values = SymbolicMode() ? FindEnumKey(line.key) : nullptr;
  if (values) return SetEnumValue(line, *values, text);
  const char* namedPrefix = NamedIntPrefix(line.key);
  int32_t named = 0;
  if (strcasecmp(text, "true") == 0 || strcasecmp(text, "false") == 0) {
    line.type = REGTYPE_Bool;
    line.value = strcasecmp(text, "true") == 0;
  } else if (IsIntegerText(text)) {
    line.type = REGTYPE_Int;
    line.value = DecimalValue(text);
  } else if (namedPrefix && QuietEnumValue(text, namedPrefix, &named)) {
    line.type = REGTYPE_Int;
    line.value = named;
  } else {
    // Whatever matched nothing above is a string, so a failed name lookup is no error here;
    // "DevName=" stores an empty string.
    line.type = REGTYPE_Str;
    line.text = text;
  }
  return true;
}

bool ParseProfileLine(const char* text, PROFILELINE& out) {
  out = PROFILELINE{};
  const std::string line(text);
  // The line is cut at the first '=' and the key at the last backslash before it, so a value may
  // itself contain both characters.
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return ERRSTORE(), Err_(6, "Bad OVP file format. Missing '='");
  const std::string left = line.substr(0, eq);
  const size_t slash = left.rfind('\\');
  if (slash == std::string::npos) return ERRSTORE(), Err_(7, "Bad OVP file format. Missing '\\'");
  std::string keyName = left.substr(slash + 1);
  out.update = REGUPD_Set;
  // A sign before the '=' makes the line conditional: "DevName+=x" applies only if the key exists,
  // "DevName-=x" only if it is missing.
  if (!keyName.empty() && (keyName.back() == '+' || keyName.back() == '-')) {
    out.update = keyName.back() == '+' ? REGUPD_IfExists : REGUPD_IfMissing;
    keyName.pop_back();
  }
  int32_t key = 0;
  if (!RegIdFromName(keyName, &key)) return false;
  out.key = key;
  return ParseProfileValue(out, line.c_str() + eq + 1) && ParsePath(left.substr(0, slash), out);
}

// The setters act at the profile's current position, which ApplyText has chosen with Cd.
bool ApplyProfileLine(bool merge, CProfile& profile, const PROFILELINE& line) {
  if (!merge) return PrintProfileLine(line);
  switch (line.type) {
    case REGTYPE_Int: return profile.SetInt(line.key, line.value);
    case REGTYPE_Bool: return profile.SetBool(line.key, line.value != 0);
    case REGTYPE_Str: return profile.SetStr(line.key, line.text.c_str());
    default: return ERRSTORE(), Err_(10, "Unknown Profile value type %d", line.type);
  }
}

bool ApplyProfileFile(const char* fileName, CProfile& profile, bool merge) {
  ConsoleOut(merge ? "Merging '%s'\n" : "Parsing '%s'\n", fileName);
  CTextFile file;
  int count = 0;
  if (!file.Open(fileName) || !file.GetLineCount(&count)) return false;
  for (int i = 0; i < count; ++i) {
    const char* text = nullptr;
    if (!file.GetLinePtr(i, &text)) return false;
    // The length is tested before the copy: at most 2047 characters pass, which with the
    // terminator fill the buffer.
    if (std::strlen(text) >= kLineBufferSize) {
      file.Close();
      // Two reports are made, the cause and then the line, counted from 1.
      ERRSTORE(), Err_(11, "Text line too long");
      return ERRSTORE(), Err_(14, "Error occured on line %d", i + 1);
    }
    char buf[kLineBufferSize];
    std::strcpy(buf, text + std::strspn(text, " \t"));
    TrimLineEnd(buf);
    if (buf[0] == '\0' || buf[0] == '#') continue;
    // Lines before the bad one have already been set in the profile object; the caller must not
    // save it after a failure.
    if (!ApplyText(buf, profile, merge)) return ERRSTORE(), Err_(14, "Error occured on line %d", i + 1);
  }
  // By now every line has been handled, so a failed close is only a warning.
  if (!file.Close()) Warn_(13, "Error closing test file");
  return true;
}
