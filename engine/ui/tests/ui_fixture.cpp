// Widget test fixture.
#include "ui_fixture.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "engine/log.h"
#include "engine/task.h"
#include "host_window.h"
#include "platform/ini.h"
#include "settings/settings.h"
#include "ui_boxes.h"

void UiTest::SetUp() {
  dir = std::make_unique<RunDir>();
  ui::set_box_hook([this](const QString& text, const QString& caption, unsigned flags) {
    boxes.push_back({text, caption, flags});
    return boxAnswer;
  });
  ui::set_file_hook([this](const QString&) {
    if (files.empty()) return QString();
    QString f = files.front();
    files.erase(files.begin());
    return f;
  });
  set_stop_hook([this](int code, const char* reason) { stops.emplace_back(code, reason); });
}

void UiTest::TearDown() {
  if (started) {
    ProgOnPymStop();
    TaskOnPymStop();
    LogOnPymStop();
  }
  ui::set_box_hook(nullptr);
  ui::set_file_hook(nullptr);
  set_stop_hook(nullptr);
}

void UiTest::start_engine(const std::string& pym) {
  start_engine_in_process(*dir, pym);
  ASSERT_TRUE(ProgOnPymStart());
  started = true;
}

void UiTest::when_modal(std::function<void(QWidget*)> step) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      step(w);
    }
  });
  timer->start();
}

std::string UiTest::setting(const std::string& section, const std::string& key) const {
  return plat::IniGet(dir->path("app.pym"), section, key, "");
}
