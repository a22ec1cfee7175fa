// CPhoneSimApp: the windowed phone. Creates the simulated-phone control,
// shows the dialog over it and ends when the dialog closes; exit code 1
// after its message when the control or the pictures cannot be had.
#pragma once

int RunPhoneDialog(int argc, char** argv);
