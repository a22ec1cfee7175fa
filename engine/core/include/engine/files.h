// File, directory and disk builtins of scripts: the module's start and stop
// steps (a task's files and file search are given back at its end).
#pragma once
#include <string>

bool BiFilOnPymStart();
void BiFilOnPymStop();

// A file name looked up along the search paths of setting row 'row': 1 with
// the path of the first existing candidate, -2 when there is none.
int search_path_open(int row, const std::string& name, std::string* found);
