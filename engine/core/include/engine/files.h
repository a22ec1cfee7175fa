// File, directory and disk builtins of scripts: the module's start and stop
// steps (a task's files and file search are given back at its end).
#pragma once

bool BiFilOnPymStart();
void BiFilOnPymStop();
