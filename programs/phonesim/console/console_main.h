// The console phone: runs the commands given as arguments, then those read
// from standard input, while handling the control's events; ends on "quit",
// at the end of input, or when a command fails.
#pragma once

int RunConsolePhone(int argc, char** argv);
