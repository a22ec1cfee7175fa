// The bytes of a UTF-16 text as the clipboard and drag data carry them.
#pragma once
#include <QByteArray>

#include <string_view>

namespace editor {

inline QByteArray Utf16Bytes(std::u16string_view s) {
  return QByteArray(reinterpret_cast<const char*>(s.data()), qsizetype(s.size() * 2));
}

}  // namespace editor
