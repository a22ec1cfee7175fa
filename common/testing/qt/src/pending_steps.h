// The steps armed by when_modal and when_popup that have not run yet.
#pragma once

namespace qeltest {

// Cancels them; how many there were.
int drop_pending_steps();

}  // namespace qeltest
