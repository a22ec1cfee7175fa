// An event on its way from a device callback to the object's hidden window:
// allocated by the poster, carried as the parameter of message 1026 and
// freed by the window procedure once the event was fired (or by whoever
// finds it undelivered).
#pragma once
#include "com/dispatch.h"

#include <array>
#include <initializer_list>

struct FireEventRecord {
  static constexpr std::size_t kMaxArgs = 4;

  FireEventRecord(DISPID event, std::initializer_list<com::Variant> values) : dispid(event) {
    for (const com::Variant& v : values)
      if (count < kMaxArgs) args[count++] = v;
  }

  DISPID dispid = -1;
  // In the event's declaration order (reversed only for the call).
  std::array<com::Variant, kMaxArgs> args;
  std::size_t count = 0;
};
