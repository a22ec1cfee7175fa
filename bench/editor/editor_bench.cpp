// Timed scenarios of the source editor on the offscreen platform, each run
// several times and reported by its median: open a 200,000-line file and
// scroll it end to end a page at a time (and the same in a QPlainTextEdit,
// for the ratio), typing at line 100,000 (and in a QPlainTextEdit), replace-all of 1,000,000
// one-letter matches and its undo, and pasting 10 MB. QEL_BENCH_FONT names
// a font family to use instead of the machine's monospace font (a
// proportional one takes the editor's slow path).
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor/source_doc_store.h"
#include "editor/source_ops.h"
#include "editor/source_view_mfc.h"
#include "editor/token_info.h"

namespace {

using Clock = std::chrono::steady_clock;
using Doc = editor::CSourceDocTemplMfc<char16_t>;
using View = editor::CSourceViewMfc<char16_t>;

constexpr int kLines = 200000;
constexpr int kRuns = 5;
const QSize kWindow(1000, 700);

double Seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A QEL-like program: a comment, declarations and statements, some tabs.
std::string ProgramText(int lines) {
  static const char* const kinds[] = {
      "# line %d: a comment that explains what follows\r\n",
      "\tvar count%d : 5, name : 64;\r\n",
      "  if (count >= %d) call(\"x\", count); endif\r\n",
      "\tkeys = getdigits(4, \"#\"); # %d digits\r\n",
  };
  std::string text;
  text.reserve(std::size_t(lines) * 48);
  char line[128];
  for (int i = 0; i < lines; ++i) {
    std::snprintf(line, sizeof line, kinds[i % 4], i);
    text += line;
  }
  return text;
}

// The family named by QEL_BENCH_FONT, at the shared font's size, for the
// editor (every screen font slot) and for QPlainTextEdit alike.
void UseFontFromEnvironment() {
  const QString family = qEnvironmentVariable("QEL_BENCH_FONT");
  if (family.isEmpty()) return;
  QFont font = editor::SharedFont(1, false);
  font.setFamilies({family});
  for (int slot = 1; slot <= 3; ++slot) editor::SetSharedFont(slot, false, font);
}

void Report(const char* what, double seconds, const char* unit = "ms", double scale = 1000) {
  std::printf("%-58s %10.2f %s\n", what, seconds * scale, unit);
}

// The window's text area painted into a picture, as a paint event would.
void Paint(QAbstractScrollArea& area) {
  static QImage picture;
  if (picture.size() != area.viewport()->size()) picture = QImage(area.viewport()->size(), QImage::Format_RGB32);
  area.viewport()->render(&picture);
}

// Scrolls end to end a page at a time, painting every page.
void ScrollThrough(QAbstractScrollArea& area) {
  QScrollBar* bar = area.verticalScrollBar();
  for (int v = 0; v <= bar->maximum(); v += std::max(bar->pageStep(), 1)) {
    bar->setValue(v);
    Paint(area);
  }
}

void OpenAndScroll(const QString& path) {
  std::vector<double> open, scroll, plainOpen, plainScroll;
  for (int run = 0; run < kRuns; ++run) {
    Doc doc;
    View view;
    view.resize(kWindow);
    view.show();
    open.push_back(Seconds([&] {
      doc.Load(path.toStdString());
      view.SetDocument(&doc);
      Paint(view);
    }));
    scroll.push_back(Seconds([&] { ScrollThrough(view); }));

    QPlainTextEdit plain;
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.setFont(editor::SharedFont(1, false));
    plain.resize(kWindow);
    plain.show();
    plainOpen.push_back(Seconds([&] {
      QFile file(path);
      file.open(QIODevice::ReadOnly);
      plain.setPlainText(QString::fromLatin1(file.readAll()));
      Paint(plain);
    }));
    plainScroll.push_back(Seconds([&] { ScrollThrough(plain); }));
  }
  Report("open 200,000 lines (load, lay out, first page)", Median(open));
  Report("scroll 200,000 lines end to end, painting each page", Median(scroll));
  Report("QPlainTextEdit: open the same file", Median(plainOpen));
  Report("QPlainTextEdit: scroll it end to end the same way", Median(plainScroll));
  std::printf("%-58s %10.2f\n", "ratio QPlainTextEdit / editor, open", Median(plainOpen) / Median(open));
  std::printf("%-58s %10.2f\n", "ratio QPlainTextEdit / editor, scroll", Median(plainScroll) / Median(scroll));
}

// Each key: the character typed through the key event and the window repainted.
std::vector<double> TypeKeys(QAbstractScrollArea& area) {
  std::vector<double> keys;
  for (int i = 0; i < 400; ++i) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    keys.push_back(Seconds([&] {
      QApplication::sendEvent(&area, &press);
      Paint(area);
    }));
  }
  return keys;
}

void TypingDeepDown(const QString& path) {
  Doc doc;
  doc.Load(path.toStdString());
  View view;
  view.SetDocument(&doc);
  view.resize(kWindow);
  view.show();
  view.setFocus();
  view.MoveCaret(10, kLines / 2, false);
  const std::vector<double> keys = TypeKeys(view);

  QPlainTextEdit plain;
  plain.setLineWrapMode(QPlainTextEdit::NoWrap);
  plain.setFont(editor::SharedFont(1, false));
  plain.resize(kWindow);
  plain.show();
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  plain.setPlainText(QString::fromLatin1(file.readAll()));
  QTextCursor cursor(plain.document()->findBlockByNumber(kLines / 2));
  cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 10);
  plain.setTextCursor(cursor);
  plain.centerCursor();
  plain.setFocus();
  const std::vector<double> plainKeys = TypeKeys(plain);

  Report("typing at line 100,000: one key, median", Median(keys), "us", 1e6);
  Report("typing at line 100,000: one key, slowest", *std::max_element(keys.begin(), keys.end()), "us", 1e6);
  Report("QPlainTextEdit: typing there, one key, median", Median(plainKeys), "us", 1e6);
  std::printf("%-58s %10.2f\n", "ratio QPlainTextEdit / editor, typing", Median(plainKeys) / Median(keys));
}

// 200,000 lines of five "x" each: 1,000,000 matches.
void ReplaceAll() {
  std::u16string text;
  text.reserve(std::size_t(kLines) * 24);
  for (int i = 0; i < kLines; ++i) text += u"\tx = x + x * (x - x);\n";
  std::vector<double> replace, undo;
  int count = 0;
  for (int run = 0; run < kRuns; ++run) {
    Doc doc;
    doc.InsertText(0, 0, text);
    doc.ClearUndo();
    replace.push_back(Seconds([&] {
      auto op = std::make_unique<editor::CFindAndReplaceOp<char16_t>>(0, 0, -1, -1, u"x", u"y");
      auto* raw = op.get();
      doc.Execute(std::move(op));
      count = raw->GetCount();
    }));
    undo.push_back(Seconds([&] { doc.Undo(); }));
  }
  std::printf("%-58s %10d\n", "replace-all matches", count);
  Report("replace-all of 1,000,000 one-letter matches", Median(replace));
  Report("its undo", Median(undo));
}

void Paste() {
  std::u16string text;
  while (text.size() < 5 * 1024 * 1024) text += u"\tpaste(\"some text\", 12345); # and a comment\n";
  QApplication::clipboard()->setText(QString::fromStdU16String(text));
  std::vector<double> paste, undo;
  for (int run = 0; run < kRuns; ++run) {
    Doc doc;
    View view;
    view.SetDocument(&doc);
    view.resize(kWindow);
    view.show();
    paste.push_back(Seconds([&] {
      view.Paste();
      Paint(view);
    }));
    undo.push_back(Seconds([&] {
      doc.Undo();
      Paint(view);
    }));
  }
  Report("paste 10 MB (119,157 lines), shown", Median(paste));
  Report("its undo", Median(undo));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.ks"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  const std::string program = ProgramText(kLines);
  file.write(program.data(), qint64(program.size()));
  file.close();
  UseFontFromEnvironment();
  std::printf("font: %s\n", qPrintable(QFontInfo(editor::SharedFont(1, false)).family()));
  std::printf("file: %d lines, %.1f MB; medians of %d runs\n", kLines, double(program.size()) / 1e6, kRuns);
  OpenAndScroll(path);
  TypingDeepDown(path);
  ReplaceAll();
  Paste();
  return 0;
}
