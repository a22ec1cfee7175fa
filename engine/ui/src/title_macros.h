// The control panel's title: the template of [GUI] CtlPanelTitle with the
// first %file%, %drive%, %path%, %name% and %ext% replaced from the settings
// file's path.
#pragma once
#include <string>

// Replaces the first occurrence of 'macro' in 'text'; false when there is none.
bool replace_macro(std::u16string& text, std::u16string_view macro, std::u16string_view value);
// The result is cut at the template's length plus 260 characters. There are no
// drive letters here: %drive% becomes empty.
std::u16string expand_title_macros(const std::u16string& tmpl, const std::u16string& settingsPath);
