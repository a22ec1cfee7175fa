// Which phone runs: the console one whenever commands may come (arguments,
// or standard input from a pipe or a file) or no display is there, else the
// dialog.
#pragma once

enum class PhoneMode { Console, Dialog };

struct StartFacts {
  bool arguments;      // commands on the command line
  bool commandInput;   // standard input is a pipe, socket or file
  bool display;        // an X or Wayland display, or a Qt platform named
};

PhoneMode ChooseMode(const StartFacts& facts);
// The facts of this process's start.
StartFacts ReadStartFacts(int argc);
