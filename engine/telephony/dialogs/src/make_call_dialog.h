// The make-call dialog: the number to dial (at most 31 characters) and the
// call-progress analysis choice, both kept by the caller between calls.
#pragma once
#include <string>

class QDialog;
class QWidget;

// The dialog itself, filled from 'number' and 'analysis'.
QDialog* new_make_call_dialog(QWidget* owner, const std::string& number, bool analysis);
// Reads a dialog that was accepted back into 'number' and 'analysis'.
void read_make_call_dialog(QDialog& dialog, std::string* number, bool* analysis);
// Shows it modally; true when "&Dial" stored the choices.
bool run_make_call_dialog(QWidget* owner, std::string* number, bool* analysis);
