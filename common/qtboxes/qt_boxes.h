// The program's message boxes: the platform's boxes shown as Qt dialogs over
// the active window. Tests install their recorder instead.
#pragma once
#include <string>

namespace qtboxes {

void InstallQtMessageBoxes();
// A box with the platform's flag bits; returns IDOK, IDYES, IDNO...
int Box(const std::string& text, const std::string& caption, unsigned type);

}  // namespace qtboxes
