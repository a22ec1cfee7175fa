// DBF tables and NTX indexes of scripts: the module's start and stop steps and
// the release of what a task holds at its end.
#pragma once

bool BiDbOnPymStart();
void BiDbOnPymStop();
void db_release_task(int taskNr);
