// The hand-over of the board lock.
#include "board/lock_turns.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/spin.h"

namespace simboard {
namespace {

// A tick pauses every few microseconds; a holder that keeps the lock longer
// than this does something that cannot pause (or lost its processor), and
// the one waiting for it sleeps until it lets go.
constexpr auto kTurnLookOut = std::chrono::microseconds(200);

std::atomic<int> g_waiting{0};
// Callers that took the lock after waiting, so far: the clock sees its
// hand-over done when this moves.
std::atomic<uint32_t> g_served{0};
int64_t g_longestWaitUs = 0;

}  // namespace

void LockTurns::Take(BoardLock& lock) {
  if (lock.try_lock()) return;
  const auto from = std::chrono::steady_clock::now();
  g_waiting.fetch_add(1);
  if (!plat::SpinFor(kTurnLookOut, [&] { return lock.try_lock(); })) lock.lock();
  g_served.fetch_add(1);
  g_waiting.fetch_sub(1);
  g_served.notify_all();
  const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - from).count();
  g_longestWaitUs = std::max<int64_t>(g_longestWaitUs, waited);
}

bool LockTurns::Waiting() { return g_waiting.load(std::memory_order_relaxed) != 0; }

// A caller counted as waiting always goes on to take the lock, so the
// count it serves moves once the lock is free.
void LockTurns::Yield(BoardLock& lock) {
  const uint32_t served = g_served.load();
  lock.unlock();
  if (!plat::SpinFor(kTurnLookOut, [&] { return g_served.load() != served; })) g_served.wait(served);
  if (!plat::SpinFor(kTurnLookOut, [&] { return lock.try_lock(); })) lock.lock();
}

double LockTurns::LongestWaitMs() { return static_cast<double>(g_longestWaitUs) / 1000.0; }

void LockTurns::ResetLongestWait() { g_longestWaitUs = 0; }

}  // namespace simboard
