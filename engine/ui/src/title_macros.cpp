// Control panel title macros.
#include "title_macros.h"

// Builds a title by cutting the settings path into folder, name and extension and putting each
// part in place of its macro, one after the other on the same text.
bool replace_macro(std::u16string& text, std::u16string_view macro, std::u16string_view value) {
  std::size_t at = text.find(macro);
  if (at == std::u16string::npos) return false;
  text.replace(at, macro.size(), value);
  return true;
}

std::u16string expand_title_macros(const std::u16string& tmpl, const std::u16string& settingsPath) {
  std::size_t slash = settingsPath.find_last_of(u"/\\");
  std::size_t nameAt = slash == std::u16string::npos ? 0 : slash + 1;
  std::u16string file = settingsPath.substr(nameAt);
  std::size_t dot = file.rfind(u'.');
  // Without a dot the extension is empty. "/a/host.ini" gives "/a/", "host" and ".ini", so the
  // folder keeps its slash and the extension its dot.
  if (dot == std::u16string::npos) dot = file.size();
  std::u16string out = tmpl;
  replace_macro(out, u"%file%", settingsPath);
  replace_macro(out, u"%drive%", u"");
  replace_macro(out, u"%path%", settingsPath.substr(0, nameAt));
  replace_macro(out, u"%name%", file.substr(0, dot));
  replace_macro(out, u"%ext%", file.substr(dot));
  if (out.size() > tmpl.size() + 260) out.resize(tmpl.size() + 260);
  return out;
}
