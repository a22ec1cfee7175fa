// The operator's resource-manager dialogs, for the runtime host's control
// panel (Qt 6 Widgets, on the host's user-interface thread): the list of
// every resource of a type with its device name, owning task and state, the
// reset of a scripts' device (handed to the engine thread), and the trunk
// and media command dialogs that open a free resource themselves.
// Each function shows its dialog modally and returns when it is closed;
// false (with an error line in the log) when the dialog could not be made.
#pragma once

class QWidget;

bool resmgr_dialog(QWidget* owner);
// Trunk:index and Media:index command dialogs.
bool resmgr_trunk_commands(QWidget* owner, int index);
bool resmgr_media_commands(QWidget* owner, int index);
