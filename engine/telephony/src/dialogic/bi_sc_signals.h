// The direct line builtins' start step: registers sc_evtname and sc_sigctl.
#pragma once

bool BiScOnPymStart();
