// The host-lock password that guards the control panel and the stop command.
#pragma once
#include <string>

// Stores a salted hash of the password (ANSI, at most 15 characters); an
// empty password removes the lock.
bool password_store(const std::string& password);
bool password_is_set();
// True when the password matches, or when no password is set and it is empty.
bool password_verify(const std::string& password);
