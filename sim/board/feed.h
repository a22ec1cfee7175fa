// Work a channel's audio needs that can run outside the board lock: the
// clock hands every hungry feed to Fill with the lock released, so that a
// tick only copies what was made ready. A feed guards its own state; the
// board keeps it alive while it is being filled.
#pragma once

namespace simboard {

class Feed {
 public:
  virtual ~Feed() = default;
  // Called with the board lock held: whether Fill has anything to do.
  virtual bool Hungry() const = 0;
  // Called with the board lock released.
  virtual void Fill() = 0;
};

}  // namespace simboard
