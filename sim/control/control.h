// The control socket's protocol, shared by the server and simctl: one
// request message (a command; "script" followed by the script's lines) and
// one reply message ("ok ..." or "error: ...") per connection, over a
// message-mode pipe "\\.\pipe\<name>" in the runtime directory. The pipe
// layer lets only the same user (or root) in.
#pragma once
#include <string>

namespace simboard {

constexpr const char* kDefaultControlName = "simboard";
constexpr unsigned kControlMessageLimit = 1u << 20;

// "\\.\pipe\<name>".
std::string ControlPipeName(const std::string& name);

}  // namespace simboard
