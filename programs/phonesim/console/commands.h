// The phone's commands, one per command-line argument or input line:
//   ring <ani> <dnis> [<name>]   ("-" for an empty text)
//   digits <keys>                 keypad presses
//   hangup
//   cpa <n>                       answer later dial requests with result n (-1: not at all);
//                                 says "cpa <n>" once set
//   answer <n>                    send call-progress result n now
//   wait trunk | line <0|1> | app <0|1> | text <digits> | dial <count>
//   sleep <ms>
//   quit
// A wait that is not met within the time-out (15 s) fails.
#pragma once
#include <functional>
#include <string>

#include "platform/wintypes.h"

class ConsolePhone;

enum class CmdResult { Ok, Failed, Quit };

CmdResult RunCommand(ConsolePhone& phone, const std::string& line);
// Handles the window messages that are waiting.
void PumpMessages();
// Handles window messages until 'done' holds; false after the time-out.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs = 15000);
