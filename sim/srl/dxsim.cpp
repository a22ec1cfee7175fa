// Voice-library open and close over the simulated board's devices.
#include "sim/board_scenario.h"
#include "sim/boards.h"

extern "C" {
int dx_open(const char* name, int) { return static_cast<int>(simsrl_open_device(name)); }
int dx_close(int dev) { return simsrl_close_device(dev); }
}
