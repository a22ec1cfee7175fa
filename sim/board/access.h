// What every exported vendor function starts with: the board, locked.
#pragma once
#include "board/board.h"
#include "board/lock_turns.h"

namespace simboard {

struct Access {
  Access() { LockTurns::Take(lock); }
  BoardLock lock{Board::Mutex(), std::defer_lock};
  Board& board = Board::Get();
};

}  // namespace simboard
