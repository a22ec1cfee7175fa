/*
 * Finds the row where a device's entry belongs and carries out the edit as one text insertion.
 * SetProfileLine hands the document an operation; its first Do asks FindProfileLine for the row
 * and builds the insertion, and later undo and redo go through that same object.
 */
#include "profile_line_op.h"

#include <string_view>

#include "error_text.h"

namespace profedit {

ProfileLinePlace FindProfileLine(const ProfileDoc& doc, const std::string& path) {
  const std::size_t close = path.rfind(']');
  if (close == std::string::npos) {
    ShowError(Printf("Unexpected search line %s, row %d", path.c_str(), 0));
    return {};
  }
  // The whole device part with its "]\", so device 1 never takes device 10's lines.
  const std::string device = path.substr(0, close + 1);
  // The key with its "=", so setting Key4 never takes Key48's line.
  const std::string entry = path + "=";
  const int rows = doc.GetLineCount();
  bool inBlock = false;
  for (int row = 0; row < rows; ++row) {
    const std::string_view text = doc.LineText(row);
    const bool ofDevice = text.find(device) != std::string_view::npos;
    if (ofDevice && text.find(entry) != std::string_view::npos) return {row, true};
    if (ofDevice) {
      inBlock = true;
    } else if (inBlock) {
      // The first foreign row after the block ends the search, so a device's lines must stand
      // together. With rows Devs[1]\A, Devs[1]\B, Devs[10]\A, the path Devs[1]\C gives row 2
      // without replace.
      return {row, false};
    }
  }
  // The device's lines end the text: the new line follows them.
  return inBlock ? ProfileLinePlace{rows, false} : ProfileLinePlace{};
}

bool CProfileFindAndReplaceOp::Do(Doc* doc) {
  if (m_insert) return m_insert->Do(doc);
  const ProfileLinePlace place = FindProfileLine(*doc, m_path);
  if (place.row < 0) {
    doc->m_nError = editor::kErrNotFound;
    return false;
  }
  if (place.replace) {
    m_insert = std::make_unique<editor::CInsertOp<char>>(0, place.row, m_line);
    // Ending the range at the row's last column replaces its text and leaves its line end alone,
    // which is why m_line goes in without a line feed.
    m_insert->SetEndPos(doc->GetLineLength(place.row), place.row);
  } else if (place.row < doc->GetLineCount()) {
    m_insert = std::make_unique<editor::CInsertOp<char>>(0, place.row, m_line + "\n");
  } else {
    const int last = doc->GetLineCount() - 1;
    // No row follows to insert before, so the line feed goes in front, at the end of the last row.
    m_insert = std::make_unique<editor::CInsertOp<char>>(doc->GetLineLength(last), last, "\n" + m_line);
  }
  if (m_insert->Do(doc)) return true;
  // Without the failed insertion, Undo does nothing and another Do searches again.
  m_insert.reset();
  return false;
}

void CProfileFindAndReplaceOp::Undo(Doc* doc) {
  if (m_insert) m_insert->Undo(doc);
}

bool SetProfileLine(ProfileDoc& doc, const std::string& path, const std::string& line) {
  if (doc.Execute(std::make_unique<CProfileFindAndReplaceOp>(path, line))) return true;
  if (doc.m_nError == editor::kErrNotFound)
    ShowError(Printf("Cannot find %s in the profile. Device count may not be set correctly.", path.c_str()));
  return false;
}

}  // namespace profedit
