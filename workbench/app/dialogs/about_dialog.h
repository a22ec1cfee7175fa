// The About box: product line, legal notice, trademarks and the build
// banner, and a link that opens the maker's page in the browser.
#pragma once
#include <QDialog>

namespace wb {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent);
};

}  // namespace wb
