// Turns at the board lock between the clock and everyone else (vendor calls,
// the scenario, the control socket). On a large board a tick holds the lock
// for milliseconds; a caller that finds it held says so, and the clock lets
// it in at the next point where its tick can pause, then goes on. Both sides
// look out for the hand-over before they sleep: it comes within microseconds,
// while a thread that sleeps is woken late, later still when its processor
// has gone idle meanwhile (an idle host's processors sleep deeper).
#pragma once
#include <cstdint>

#include "board/board.h"

namespace simboard {

class LockTurns {
 public:
  // Takes 'lock' (made without locking), waiting for its turn when it is held.
  static void Take(BoardLock& lock);
  // Whether a caller waits for its turn now.
  static bool Waiting();
  // The clock, holding 'lock' once: lets the waiting callers in and takes
  // the lock back after them.
  static void Yield(BoardLock& lock);
  // The longest a caller waited for its turn since the last reset, in real
  // milliseconds; read and reset with the lock held.
  static double LongestWaitMs();
  static void ResetLongestWait();
};

}  // namespace simboard
