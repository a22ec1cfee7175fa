// In-process control of the simulated call-logging library for tests.
// Exported by libcllib.so.
#pragma once

extern "C" {
// The text cl_GetUsrAttr gives for 'dev'; null makes the call fail.
void simcl_set_usrattr(int dev, const char* text);
}
