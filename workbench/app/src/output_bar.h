// The Output window: a docking window over a list of lines the build and
// run steps append to. A double click on an "Error:" line asks the frame to
// show the source line it names.
#pragma once
#include <QDockWidget>
#include <QFontMetrics>
#include <QListWidget>

#include "wbshell/output_lines.h"

namespace wb {

class COutputListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit COutputListBox(QWidget* parent);

 signals:
  void errorLineChosen(const QString& line);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class COutputBar : public QDockWidget {
  Q_OBJECT
 public:
  explicit COutputBar(QWidget* parent);

  void AddLine(const QString& text);
  void ResetList();
  bool HasErrors() const { return lines_.HasErrors(); }
  void ToggleDocking();
  COutputListBox* list() const { return list_; }
  // The entries the window's context menu offers: "Doc&k" or "&Undock", "&Hide".
  QMenu* CreateContextMenu();

 signals:
  void errorLineChosen(const QString& line);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ScrollToEnd();

  COutputListBox* list_;
  QFontMetrics metrics_;
  bool scrollPending_ = false;
  OutputLines lines_;
  Qt::DockWidgetArea dockedAt_ = Qt::BottomDockWidgetArea;
};

// Floats a docked window or docks a floating one at the side it was docked
// at; shared by both docking windows.
void ToggleDockWidget(QDockWidget* dock, Qt::DockWidgetArea& dockedAt);
// The entries both windows add to their context menus.
void AddDockingEntries(QMenu* menu, QDockWidget* dock, const std::function<void()>& toggle);

}  // namespace wb
