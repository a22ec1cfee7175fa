// Conference-library open and close over the simulated board's devices.
#include "sim/board_scenario.h"
#include "vendor/cnf.h"

extern "C" {
int cnf_OpenEx(const char* name, void*, void*, unsigned long) { return static_cast<int>(simsrl_open_device(name)); }
int cnf_Close(int dev, void*) { return simsrl_close_device(dev); }
}
