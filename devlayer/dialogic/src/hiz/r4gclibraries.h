// The GlobalCall libraries are started once per process and stopped when the
// last trunk that needs them closes: the high-impedance and GlobalCall
// trunks share this lock (their opens and closes serialise on it), the
// started flag and the GlobalCall trunks' open count.
#pragma once
#include "velim/critsec.h"

struct R4GcLibraries {
  static CStaticCritSec& Lock();
  // Under the lock.
  static bool started;
  static int gcTrunksOpen;
};
