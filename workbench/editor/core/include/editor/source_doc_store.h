// The line store: an array of line entries, each a string and a 32-bit state
// word that holds the two 16-bit state variants (the first in the low half).
// The array grows on demand when a line at or past its end is written.
// Documents with richer lines bring their own entry type with the same two
// members.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/source_doc_mfc.h"

namespace editor {

template <class Char>
struct CSourceLine {
  std::basic_string<Char> text;
  std::uint32_t state = 0;
};

template <class Char, class Entry = CSourceLine<Char>>
class CSourceDocTemplMfc : public CSourceDocMfc<Char> {
 public:
  CSourceDocTemplMfc() : m_lines(1) {}

  int GetLineCount() const override { return int(m_lines.size()); }
  const Char* GetLine(int line) const override { return m_lines[std::size_t(line)].text.c_str(); }
  int GetLineLength(int line) const override { return int(m_lines[std::size_t(line)].text.size()); }
  void DeleteLines(int first, int count) override {
    const auto begin = m_lines.begin() + first, end = begin + count;
    this->m_nMarkedLines -= int(std::count_if(begin, end, [](const Entry& e) { return IsMarked(e.state); }));
    m_lines.erase(begin, end);
  }
  void InsertLine(int line) override { InsertLines(line, 1); }
  void InsertLines(int line, int count) override {
    if (std::size_t(line) >= m_lines.size()) {
      m_lines.resize(m_lines.size() + std::size_t(count));
    } else {
      m_lines.insert(m_lines.begin() + line, std::size_t(count), Entry{});
    }
  }
  Char* GetLineBuffer(int line, int length) override {
    auto& text = Grow(line).text;
    text.resize(std::size_t(length));
    return text.data();
  }
  void ReleaseLineBuffer(int line, int length) override { Grow(line).text.resize(std::size_t(length)); }

  int GetLineState(int line, int variant) const override {
    return static_cast<std::int16_t>(Half(line, variant));
  }
  std::uint16_t GetLineStateWord(int line) const override { return Half(line, 0); }
  void SetLineState(int line, int variant, int state) override {
    Entry& entry = Grow(line);
    const int shift = variant ? 16 : 0;
    if (!variant) this->m_nMarkedLines += int(IsMarked(std::uint32_t(state))) - int(IsMarked(entry.state));
    entry.state = (entry.state & ~(0xFFFFu << shift)) | ((std::uint32_t(state) & 0xFFFFu) << shift);
  }
  void SetLineStateWord(int line, int state) override { SetLineState(line, 0, state); }

  // The entry of a line, growing the array when the line is past its end.
  Entry& Grow(int line) {
    if (std::size_t(line) >= m_lines.size()) m_lines.resize(std::size_t(line) + 1);
    return m_lines[std::size_t(line)];
  }

 protected:
  static bool IsMarked(std::uint32_t state) { return (state & 0x8000u) != 0; }
  std::uint16_t Half(int line, int variant) const {
    if (line < 0 || std::size_t(line) >= m_lines.size()) return 0;
    return std::uint16_t(m_lines[std::size_t(line)].state >> (variant ? 16 : 0));
  }

  std::vector<Entry> m_lines;
};

}  // namespace editor
