/*
 * Shows a program file as plain text in a read-only Qt editor, standing in where no program editor
 * is registered. TextViewers reads the file or starts from empty text and wraps it in a
 * TextViewer, which owns its widget and remembers the path. Read-only binds the user's typing;
 * InsertText still changes the text through a cursor on the document.
 */
#include "text_viewer.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>

#include "platform/path.h"

namespace wb {
namespace {

class TextViewer : public ProgramDocument {
 public:
  TextViewer(std::string path, const std::string& text) : path_(std::move(path)), view_(new QPlainTextEdit) {
    view_->setObjectName("programText");
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setPlainText(QString::fromStdString(text));
    view_->setFont(QFont("Courier New", 10));
  }
  // The QPointer turns null if a parent widget has already deleted the view, and deleting null
  // does nothing.
  ~TextViewer() override { delete view_.data(); }

  QWidget* view() override { return view_; }
  std::string path() const override { return path_; }
  bool modified() const override { return false; }
  bool Save(const std::string& path) override {
    // The path changes only after the write has succeeded, so a failed save leaves the document
    // with its old file.
    if (!plat::WriteFileAtomic(path, view_->toPlainText().toStdString())) return false;
    path_ = path;
    return true;
  }
  void GotoLine(int line) override {
    // Blocks count from 0 as the lines do, and a negative line is taken as the first.
    QTextBlock block = view_->document()->findBlockByNumber(line < 0 ? 0 : line);
    QTextCursor cursor(block);
    // The selection runs to the start of the next line and so takes in the line break. The last
    // line has no next block, so there it stops at the end of the text.
    if (block.next().isValid()) cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    else cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    view_->setTextCursor(cursor);
    view_->ensureCursorVisible();
  }
  void ClearErrorMarks() override {}
  void ReadErrorFile() override {}
  void InsertText(int column, int line, const std::string& text) override {
    QTextCursor cursor(view_->document()->findBlockByNumber(line));
    // The cursor starts at the line's first character, so column 0 inserts before it.
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    cursor.insertText(QString::fromStdString(text));
  }
  void ApplySettings(const EditorSettings& settings, const TextColors&) override {
    view_->setFont(QFont(QString::fromStdString(settings.fontName), settings.fontSize));
  }

 private:
  std::string path_;
  QPointer<QPlainTextEdit> view_;
};

}  // namespace

std::unique_ptr<ProgramDocument> TextViewers::Open(const std::string& path, DocType) {
  std::string text;
  if (!plat::ReadWholeFile(path, text)) return nullptr;
  return std::make_unique<TextViewer>(path, text);
}

std::unique_ptr<ProgramDocument> TextViewers::Create(DocType) { return std::make_unique<TextViewer>("", ""); }

}  // namespace wb
