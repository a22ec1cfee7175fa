// The rules of every window of a program, installed once for the
// application right after it is made:
// - a top-level window or dialog opens inside the available area of its
//   screen: one larger than the area is shrunk to it (not below its minimum
//   size) and one placed partly off it is moved on. A window whose place
//   the program did not choose is only shrunk: the dialog's own centring or
//   the window manager places it, both inside the screen. Menus, tips and
//   maximised or full-screen windows are left to the toolkit;
// - F1 in a dialog with a Help button does what that button does, unless
//   help is bound nearer to the focus (qthelp::BindHelpKey).
#pragma once

namespace qtwindows {

void InstallWindowRules();

}  // namespace qtwindows
