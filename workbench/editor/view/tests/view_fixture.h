// A shown, focused editor window over a document, with the events a user
// makes.
#pragma once
#include <gtest/gtest.h>

#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include "editor/source_doc_store.h"
#include "editor/source_view_mfc.h"
#include "platform/debug.h"
#include "qeltest/gui.h"

namespace editor::test {

using WDoc = CSourceDocTemplMfc<char16_t>;
using WView = CSourceViewMfc<char16_t>;

// The harness's fixture records the message boxes.
class ViewTest : public qeltest::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A window of this size over a new document holding 'text' ("\n" between lines).
  WView& Open(std::u16string_view text, QSize size = {640, 400});
  // A second window over a document of its own.
  WView& OpenSecond(std::u16string_view text);
  static void Fill(CSourceDoc<char16_t>& doc, std::u16string_view text);
  std::string Lines() const { return Lines(*doc); }
  static std::string Lines(const CSourceDoc<char16_t>& doc);

  // The middle of a position's cell, or its left edge.
  QPoint At(const WView& v, CSourcePos pos) const;
  QPoint Edge(const WView& v, CSourcePos pos) const;
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Type(const QString& text);
  void Press(WView& v, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Move(WView& v, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Release(WView& v, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void DoubleClick(WView& v, QPoint point);
  // Presses inside the selection and leaves its rows: the drag runs.
  void DragSelection(WView& v, QPoint inside);
  // Drags with the mouse from one point to another.
  void Drag(WView& v, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  std::unique_ptr<WDoc> doc;
  std::unique_ptr<WView> view;
  std::unique_ptr<WDoc> doc2;
  std::unique_ptr<WView> view2;
};

// Typed text, any characters (QTest types ASCII only).
void TypeInto(QWidget* target, const QString& text);

// Stands in for the window system's drag: the drag's events go to 'target'
// at 'point' with these modifiers, and its result is the drop's.
void DropOn(WView* target, QPoint point, Qt::KeyboardModifiers modifiers);

}  // namespace editor::test
