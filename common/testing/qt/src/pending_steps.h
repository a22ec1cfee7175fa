// The steps armed by when_modal and when_popup that have not run yet.
#pragma once

namespace qeltest {

// Cancels them; how many there were.
int drop_pending_steps();
// Whether one waits for its dialog or menu.
bool steps_pending();

}  // namespace qeltest
