// What every exported vendor function starts with: the board, locked.
#pragma once
#include "board/board.h"

namespace simboard {

struct Access {
  BoardLock lock{Board::Mutex()};
  Board& board = Board::Get();
};

}  // namespace simboard
