// Board events in polled mode: the start step and the poll the scheduler runs.
#pragma once

bool R4SrlOnPymStart();
// Takes events without waiting until none is left; each runs its handlers.
void srl_poll();
