// The steps armed by when_modal and when_popup that have not run yet or are running.
#pragma once

namespace qeltest {

// Cancels them; how many there were.
int drop_pending_steps();
// Whether one waits for its dialog or menu, or is handling it.
bool steps_pending();

}  // namespace qeltest
