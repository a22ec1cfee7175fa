// Scan in Progress: the configurator's console lines as they are written,
// polled from the progress file, and its end.
#pragma once
#include <QDialog>
#include <QTimer>

#include "configurator_run.h"

class QListWidget;
class QPushButton;

namespace profedit {

class CProgessDlg : public QDialog {
 public:
  CProgessDlg(QWidget* parent, CConfiguratorRun& run);
  ~CProgessDlg() override;
  // Every line of the list, each followed by a line feed.
  QString AllText() const;
  void CopyAll();

 protected:
  void reject() override;

 private:
  void OnTimer();
  void ReadProgress(bool ended);
  void AddLine(const QString& text);

  CConfiguratorRun& m_run;
  QTimer m_timer;
  QListWidget* m_list;
  QPushButton* m_ok;
  std::size_t m_shown = 0;
  bool m_waitCursor = false;
};

}  // namespace profedit
