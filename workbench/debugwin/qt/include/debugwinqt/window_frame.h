// The debugger's windows live in the main window's document area, each in a
// frame of its own (a QMdiSubWindow); outside it they are windows of their
// own. Showing and hiding go to the window and its frame together, so that
// hiding never leaves an empty frame behind (isVisible() of the window
// then tells whether both are shown).
#pragma once

class QWidget;

// Shows the window and its frame, and brings them to the top.
void ShowFramed(QWidget* window);
// Hides them; the document area's last active shown window takes over (kept
// maximised when this one was), so the main window's title and menus stop
// naming the hidden one.
void HideFramed(QWidget* window);
