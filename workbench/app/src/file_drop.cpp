/*
 * Lets a window open files dropped on it, through an event filter rather than a subclass. Drags
 * without a local file are passed on to the window.
 */
#include "file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace wb {
namespace {

QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data) return files;
  // Other links are skipped: two files and a web address give two paths.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

class FileDrop : public QObject {
 public:
  FileDrop(QWidget* window, std::function<void(const std::string&)> open)
      : QObject(window), window_(window), open_(std::move(open)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // Qt derives the drag enter and move events from QDropEvent, so the one cast fits both.
        auto* drag = static_cast<QDropEvent*>(event);
        if (LocalFiles(drag->mimeData()).isEmpty()) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(drop->mimeData());
        if (files.isEmpty()) return false;
        drop->acceptProposedAction();
        window_->activateWindow();
        // Opening waits until the drop event is finished, so a dialog shown by open_ does not hold
        // up the drag's source. The list is copied because the mime data may be gone by then.
        QTimer::singleShot(0, this, [this, files] {
          for (const QString& file : files) open_(file.toStdString());
        });
        return true;
      }
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  QWidget* window_;
  std::function<void(const std::string&)> open_;
};

}  // namespace

void AcceptDroppedFiles(QWidget* window, std::function<void(const std::string& path)> open) {
  window->setAcceptDrops(true);
  // The filter is the window's child and is deleted with it.
  window->installEventFilter(new FileDrop(window, std::move(open)));
}

}  // namespace wb
