// The editor's code units as Qt text: UTF-16 units are Qt's own; 8-bit units
// are bytes of the ANSI code page.
#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace editor {

QString ToQString(std::u16string_view text);
QString ToQString(std::string_view text);
QChar ToQChar(char16_t unit);
QChar ToQChar(char unit);

template <class Char>
std::basic_string<Char> FromQString(const QString& text);
// A typed character in the document's units; false when the 8-bit code page
// has no byte for it.
bool FromQChar(QChar ch, char16_t& unit);
bool FromQChar(QChar ch, char& unit);

}  // namespace editor
