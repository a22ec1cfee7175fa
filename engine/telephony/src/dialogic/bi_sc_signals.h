// The direct line builtins' start step: registers sc_evtname, sc_sigctl and
// the line builtins, then sets the boards up.
#pragma once

bool BiScOnPymStart();
void register_sc_line_builtins();
