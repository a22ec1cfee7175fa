// Pictures of windows for a person to look at.
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "qeltest/gui.h"

namespace qeltest {
namespace {

// Compares the pixels with the top left one and stops at the first that differs. The image must
// have at least one pixel, so screenshot() tests isNull() before calling this.
bool flat(const QImage& img) {
  const QRgb first = img.pixel(0, 0);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != first) return false;
  return true;
}

}  // namespace

bool screenshot(QWidget* window, const QString& name) {
  if (!window) {
    ADD_FAILURE() << "no window for " << name.toStdString();
    return false;
  }
  if (!window->isVisible()) window->show();
  if (!QTest::qWaitForWindowExposed(window, kWaitMs)) {
    ADD_FAILURE() << name.toStdString() << ": the window was not shown within " << kWaitMs << " ms";
    return false;
  }
  // Drops the alpha channel, so that flat() compares colours alone.
  QImage img = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (img.isNull() || flat(img)) {
    ADD_FAILURE() << name.toStdString() << ": the picture is empty or one flat colour";
    return false;
  }
  const char* dir = std::getenv("QEL_SCREENSHOT_DIR");
  // Without a directory the window must still be exposed and show more than one colour; only the
  // saving is left out.
  if (!dir || !*dir) return true;
  // Set before save(), which writes it into the PNG as text.
  img.setText("Title", window->windowTitle());
  const QString path = QString::fromUtf8(dir) + "/" + name + ".png";
  if (!QDir().mkpath(QString::fromUtf8(dir)) || !img.save(path, "PNG")) {
    ADD_FAILURE() << "cannot write " << path.toStdString();
    return false;
  }
  return true;
}

}  // namespace qeltest
