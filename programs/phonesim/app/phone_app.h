// CPhoneSimApp: the windowed phone. Creates the simulated-phone control,
// shows the dialog over it and ends when the dialog closes; exit code 1
// after its message when the control or the pictures cannot be had.
#pragma once
#include <functional>
#include <memory>

#include "phone_control.h"

int RunPhoneDialog(int argc, char** argv);

// Makes the control the phone runs over, once the phone's dialog is there
// to hear its events; null when the control cannot be had.
using PhoneControlMaker = std::function<std::unique_ptr<PhoneControl>(PhoneEvents& events)>;
// The run on the application that exists, as the program makes it, over
// the control 'make' gives: the exit code.
int RunPhone(const PhoneControlMaker& make);
