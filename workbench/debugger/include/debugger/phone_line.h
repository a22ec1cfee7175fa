// The simulated telephone that a run's line talks to. A line that closes
// tells the phone so; a run whose server died never closed its line, and the
// workbench tells the phone in its place.
#pragma once

// Tells the simulated telephone, when one runs, what a closing line tells it:
// the line is idle and no application holds it. False when no phone was told.
bool TellPhoneLineClosed();
