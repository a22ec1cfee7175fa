// Print, Print Preview and Print Setup for the active document: one printer
// for the program's life, set up by Print Setup and used by the others.
#pragma once
#include <QPrinter>

class QWidget;

namespace wb {

class ProgramDocument;

class CPrintCommands {
 public:
  CPrintCommands() : printer_(QPrinter::HighResolution) {}
  void Setup(QWidget* parent);
  void Print(ProgramDocument& doc, QWidget* parent);
  void Preview(ProgramDocument& doc, QWidget* parent);
  QPrinter& printer() { return printer_; }

 private:
  QPrinter printer_;
};

}  // namespace wb
