// The parameter list of the device-parameter members: a count and up to
// four integers as the caller gives them; the plain members give none.
#pragma once

struct ParamArgs {
  static constexpr int kMaxParams = 4;
  bool listed = false;   // the member takes a list (and logs it)
  long count = 0;
  long values[kMaxParams] = {};
};
