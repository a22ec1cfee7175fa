// Message boxes and file choosers of the host dialogs: Qt's own, unless a
// hook is installed on the platform's boxes (tests record them there) or on
// the file choosers.
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// flags: the button set and icon bits of the engine's message boxes; returns
// the button pressed (1 OK, 2 Cancel, 6 Yes, 7 No).
int box(QWidget* owner, const QString& text, const QString& caption, unsigned flags);
// A write of the settings file that failed since the last look: its error
// line in the log, and the same text in a box over 'owner'.
void tell_settings_write_failure(QWidget* owner);
// An existing file, or empty when none was chosen.
QString choose_open_file(QWidget* owner, const QString& title, const QString& filter);
QString choose_save_file(QWidget* owner, const QString& title, const QString& filter, const QString& name);

using FileHook = std::function<QString(const QString& title)>;
void set_file_hook(FileHook hook);

}  // namespace ui
