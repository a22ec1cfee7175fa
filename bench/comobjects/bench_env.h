// The machine the object benchmarks run on: a Windows and runtime folder of
// their own, the voice object library registered, and the stand-in log
// server counting the lines it receives.
#pragma once

// Makes the folders, registers the library, starts the log server; false
// with a message on stderr when a step fails.
bool PrepareBenchMachine();
// Stops the log server.
void EndBenchMachine();
// Handles what is queued on the calling thread.
void PumpQueued();
