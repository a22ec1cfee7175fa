// In-process control of the simulated board administration service for
// tests. Exported by its libdlgadminconsumerfw.so, built apart from the
// other simulated libraries (lib/qel/admin) so that only a chassis that is
// meant to have the service finds it.
#pragma once

extern "C" {
// A board is taken out: about to stop, stopped, removed. False when no
// consumer listens.
bool simadmin_remove_board(int physicalBoard);
// A board is put in: detected, about to start, started.
bool simadmin_insert_board(int physicalBoard);
// Consumers made and not destroyed; of those, the ones listening.
int simadmin_consumers();
int simadmin_listening();
// StopListening fails from now on (true) or works again (false).
void simadmin_refuse_stop(bool refuse);
// The StopListening calls that succeeded.
int simadmin_stops();
// Waits until every queued event reached its consumers; false on time-out.
bool simadmin_drain(long timeoutMs);
}
