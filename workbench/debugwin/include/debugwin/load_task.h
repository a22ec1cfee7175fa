// What the "Load Task" dialog passes to the server: the arguments up to the
// last one filled in, and the program as a full path without ".kx". The
// path keeps its letter case: file names here resolve case-preservingly.
#pragma once
#include <array>
#include <string>
#include <vector>

inline constexpr std::size_t kLoadTaskArgFields = 4;

// The fields up to the last non-empty one, empty ones before it included.
std::vector<std::u16string> LoadTaskArguments(const std::array<std::u16string, kLoadTaskArgFields>& fields);
// The program name as the server wants it; 'cwd' is the folder a relative
// name is taken from.
std::u16string LoadTaskProgramName(const std::u16string& typed, const std::string& cwd);
