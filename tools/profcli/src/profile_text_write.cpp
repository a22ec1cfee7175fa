// Writing profile text: the listing of the whole profile, and the lines a
// parse-only run prints.
#include <cstdio>
#include <string>
#include <vector>

#include "enum_keys.h"
#include "outputs.h"
#include "profile_text.h"
#include "velim/enum_names.h"
#include "velim/errors.h"

namespace {


bool g_symbolic = true;
// The traversal callback returns nothing, so a failed entry is passed back to ListProfile through
// this flag.
bool g_listFailed = false;

bool IsNumbered(int32_t id) { return (id & kNumbered) != 0; }

// Numbered ids are written in hex, which keeps bit 31 visible, and others in decimal: ids 5 and
// 0x80000000 with key 7 give "5\0x80000000\7\". The value follows the last backslash.
std::string IntegerPath(const int32_t* ids, int count, int32_t key) {
  std::string text;
  char buf[32];
  for (int i = 0; i < count; ++i) {
    if (IsNumbered(ids[i]))
      std::snprintf(buf, sizeof buf, "0x%x\\", static_cast<unsigned>(ids[i]));
    else
      std::snprintf(buf, sizeof buf, "%d\\", ids[i]);
    text += buf;
  }
  return text + std::to_string(key) + "\\";
}

// The value as listed: enum names in symbolic mode, else decimal.
std::string ValueText(const PROFILELINE& line, bool* ok) {
  *ok = true;
  switch (line.type) {
    case REGTYPE_Int: return g_symbolic ? ProfileValueToText(line.key, line.value) : std::to_string(line.value);
    case REGTYPE_Bool: return line.value ? "True" : "False";
    case REGTYPE_Str: return line.text;
    default:
      *ok = false;
      return ERRSTORE(), Err_(9, "Unknown Velim Profile value type %d", line.type), std::string();
  }
}

// Reads at the current position, so the caller must have moved to the entry's path first.
bool ReadEntry(CProfile& profile, PROFILELINE& line) {
  REGTYPE type = REGTYPE_Undefined;
  if (!profile.GetType(line.key, &type)) return false;
  line.type = type;
  bool flag = false;
  int needed = 0;
  switch (type) {
    case REGTYPE_Int: return profile.GetInt(line.key, &line.value);
    case REGTYPE_Bool:
      if (!profile.GetBool(line.key, &flag)) return false;
      line.value = flag;
      return true;
    case REGTYPE_Str: {
      char none[1];
      // The first call, with a one-character buffer, is there to learn the needed size; the second
      // fills a buffer of that size.
      if (!profile.GetStr(line.key, none, 1, &needed)) return false;
      std::vector<char> text(static_cast<size_t>(needed));
      if (!profile.GetStr(line.key, text.data(), needed, &needed)) return false;
      line.text = text.data();
      return true;
    }
    default:
      return ERRSTORE(), Err_(2, "(Internal error) %d is not a valid Profile value type", type);
  }
}

}  // namespace

void SetSymbolicMode(bool on) { g_symbolic = on; }
bool SymbolicMode() { return g_symbolic; }

std::string ProfileValueToText(int32_t key, int32_t value) {
  const EnumKey* values = FindEnumKey(key);
  if (!values) return std::to_string(value);
  const char* name = values->toStr(value);
  // Call-control library names carry no prefix and are returned whole.
  return values->prefix ? StripPrefix(name) : name;
}

// A plain id starts a new element with a backslash, while a numbered one is attached in brackets
// to the element before it: Devs followed by 0x80000003 gives "\Devs[3]".
void AppendPathElement(std::string& text, int32_t previous, int32_t id, bool first) {
  if (!IsNumbered(id)) {
    text += "\\";
    text += StripPrefix(RegIdToStr(static_cast<REGID>(id)));
    return;
  }
  const int32_t index = id & ~kNumbered;
  // Only an index directly under Techs is shown as a technology name, matching what
  // ParseProfileIndex expects there. The first element has no real predecessor, hence the extra
  // test.
  const bool techName = !first && previous == REGID_Techs;
  text += "[";
  text += techName ? StripPrefix(TechTypeToStr(static_cast<TECHTYPE>(index))) : std::to_string(index);
  text += "]";
}

std::string ProfilePathToText(const int32_t* ids, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) AppendPathElement(text, i > 0 ? ids[i - 1] : 0, ids[i], i == 0);
  return text;
}

bool PrintProfileLine(const PROFILELINE& line) {
  bool ok = false;
  // The value is built before anything is written, so an unknown type leaves no half line in the
  // listing.
  const std::string value = ValueText(line, &ok);
  if (!ok) return false;
  if (g_symbolic) {
    std::vector<int32_t> path(line.ids, line.ids + line.count);
    // The key is added as the last path element, so it gets its backslash and name like the
    // others.
    path.push_back(line.key);
    std::string head = ProfilePathToText(path.data(), static_cast<int>(path.size())) + "=";
    ListOut("%s", head.substr(0, kWriteSize - 1).c_str());
  } else {
    ListOut("%s", IntegerPath(line.ids, line.count, line.key).c_str());
  }
  ListText(value + "\n");
  return true;
}

// The last id is the key and those before it are the path, so count must be at least 1. A failure
// only sets the flag; this function does not stop the traversal.
void ListProfileEntry(CProfile& profile, int* const ids, int count) {
  PROFILELINE line;
  line.count = count - 1;
  std::copy(ids, ids + line.count, line.ids);
  line.key = ids[count - 1];
  if (!profile.Cd(line.ids, line.count) || !ReadEntry(profile, line) || !PrintProfileLine(line))
    g_listFailed = true;
}

bool ListProfile(CProfile& profile) {
  // Cleared for each listing because the flag outlives the call.
  g_listFailed = false;
  return profile.Traverse(&ListProfileEntry) && !g_listFailed;
}
