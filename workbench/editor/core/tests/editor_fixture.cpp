/*
 * Gives each test a temporary folder of its own and a hook that records message boxes and answers
 * them with boxAnswer. SetUp must run before the file helpers, whose paths start with the folder
 * it creates; TearDown restores the previous hook and removes the folder. Lines and SetText carry
 * whole documents to and from plain strings, so tests can compare text in one step.
 */
#include "editor_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace editor::test {

void EditorTest::SetUp() {
  char tmpl[] = "/tmp/editor_test_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  m_dir = tmpl;
  m_previous = plat::SetMessageBoxHook([this](const std::string& text, const std::string&, UINT type) {
    boxes.push_back({text, type});
    return boxAnswer;
  });
}

void EditorTest::TearDown() {
  plat::SetMessageBoxHook(m_previous);
  // Write permission comes back first, since rm cannot empty a folder that lacks it.
  std::system(("chmod -R u+w '" + m_dir + "' && rm -rf '" + m_dir + "'").c_str());
}

std::string EditorTest::WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = Path(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string EditorTest::ReadFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Lines(const CSourceDoc<char16_t>& doc) {
  std::string out;
  for (int i = 0; i < doc.GetLineCount(); ++i) out += (i ? "|" : "") + plat::U16ToUtf8(doc.LineText(i));
  return out;
}

std::string Lines(const CSourceDoc<char>& doc) {
  std::string out;
  for (int i = 0; i < doc.GetLineCount(); ++i) out += (i ? "|" : "") + std::string(doc.LineText(i));
  return out;
}

// Clearing the history last makes this text the point where a test's undo loop stops.
template <class Char>
static void Fill(CSourceDoc<Char>& doc, std::basic_string_view<Char> text) {
  doc.Clear();
  doc.InsertText(0, 0, text);
  doc.ClearUndo();
}

void SetText(CSourceDoc<char16_t>& doc, std::u16string_view text) { Fill(doc, text); }
void SetText(CSourceDoc<char>& doc, std::string_view text) { Fill(doc, text); }

}  // namespace editor::test
