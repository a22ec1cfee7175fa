// Documents, files and recorded message boxes for the editor's core tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/source_doc_store.h"
#include "editor/source_ops.h"
#include "platform/debug.h"

namespace editor::test {

using WDoc = CSourceDocTemplMfc<char16_t>;
using NDoc = CSourceDocTemplMfc<char>;

struct RecordedBox {
  std::string text;
  unsigned type;
};

class EditorTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A file in the test's own folder with these bytes.
  std::string WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& path) const;
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }

  std::vector<RecordedBox> boxes;
  int boxAnswer = IDOK;

 private:
  std::string m_dir;
  plat::MessageBoxHook m_previous;
};

// The document's lines joined with "|" as UTF-8 (8-bit lines as they are).
std::string Lines(const CSourceDoc<char16_t>& doc);
std::string Lines(const CSourceDoc<char>& doc);
// Fills a document with lines separated by "\n".
void SetText(CSourceDoc<char16_t>& doc, std::u16string_view text);
void SetText(CSourceDoc<char>& doc, std::string_view text);

// Records the change hints a document sends.
class UpdateRecorder : public CSourceDocObserver {
 public:
  void OnDocUpdate(CSourceDocObserver*, int, const CSourceUpdate* update) override { updates.push_back(*update); }
  std::vector<CSourceUpdate> updates;
};

}  // namespace editor::test
