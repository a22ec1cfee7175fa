// CR4DxMediaScanner: the voice channel technology's scanner.
#include "velim/r4dxmediascanner.h"

#include <new>

#include "velim/errors.h"
#include "velim/r4dxmediaenumerator.h"

// Hands the base class's scan loop its voice channel enumerator, and answers for the resource and
// technology types by asking a temporary one.
CR4DxMediaScanner::~CR4DxMediaScanner() = default;

RESTYPE CR4DxMediaScanner::GetResType() { return CR4DxMediaEnumerator().GetResType(); }

TECHTYPE CR4DxMediaScanner::GetTechType() { return CR4DxMediaEnumerator().GetTechType(); }

bool CR4DxMediaScanner::GetEnumerator(std::unique_ptr<CDeviceEnumerator>* enumerator) {
  // With nothrow, lack of memory gives the null tested next.
  enumerator->reset(new (std::nothrow) CR4DxMediaEnumerator());
  if (!*enumerator)
    return ErrStore("R4DxMediaScanner", __LINE__), Err_(1, "Out of memory allocating enumerator"), false;
  return true;
}
