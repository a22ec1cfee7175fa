// In-process control of the simulated call-logging library for tests.
// Exported by libcllib.so.
#pragma once

extern "C" {
// The text cl_GetUsrAttr gives for 'dev' (a handle the library did not open
// itself); null makes the call fail.
void simcl_set_usrattr(int dev, const char* text);
// A message logged on the open board pair whose user side is dtiB<userBoard>,
// on time slot 'slot': its name ("SETUP", "CONNECT", ...), the side it came
// from (1 network, 2 user), the called and calling numbers (may be null) and
// result flags added to those the library sets itself (first message of a
// call; last message on "RELEASE_COMPLETE"). False when no such pair is open.
bool simcl_message(int userBoard, int slot, const char* name, int side, const char* called, const char* calling,
                   unsigned extraFlags);
// Calls of 'function' (e.g. "cl_GetMessageDetails") fail from now on (true) or work again.
void simcl_fail(const char* function, bool fail);
// Transactions (calls) not yet released; handles open now.
int simcl_open_transactions();
int simcl_open_handles();
// Back to the start: no handles, transactions, attributes or failures.
void simcl_reset();
}
