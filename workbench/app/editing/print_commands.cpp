/*
 * Runs the three print dialogs on one shared printer object, so settings made in one are the
 * starting point of the next.
 */
#include "print_commands.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>

#include "shell_services.h"

namespace wb {

void CPrintCommands::Setup(QWidget* parent) {
  QPageSetupDialog dialog(&printer_, parent);
  dialog.setWindowTitle("Print Setup");
  dialog.exec();
}

void CPrintCommands::Print(ProgramDocument& doc, QWidget* parent) {
  QPrintDialog dialog(&printer_, parent);
  // Cancel prints nothing.
  if (dialog.exec() == QDialog::Accepted) doc.Print(printer_);
}

void CPrintCommands::Preview(ProgramDocument& doc, QWidget* parent) {
  QPrintPreviewDialog dialog(&printer_, parent);
  dialog.setObjectName("printPreview");
  // The preview asks for painting when it opens and again when its settings change, so doc.Print
  // may run several times. Holding doc by reference works because exec() returns only after the
  // dialog has closed.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&doc](QPrinter* printer) { doc.Print(*printer); });
  dialog.exec();
}

}  // namespace wb
