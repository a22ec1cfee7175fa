// Message boxes of the client binding and the layer's fatal exits.
#pragma once
#include <string>

// Topmost, foreground, error icon; owned by no window.
void BindingBox(const std::string& text, const char* title);
// Shows the box, writes the text to stderr and the system log, and ends the
// process with a non-zero code.
[[noreturn]] void BindingFatal(const std::string& text, const char* title, unsigned boxStyle,
                               int exitCode);

constexpr int kBindingExitCode = 1;
