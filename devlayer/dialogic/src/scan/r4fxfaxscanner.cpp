// CR4FxFaxScanner: the fax technology's scanner.
#include "velim/r4fxfaxscanner.h"

#include <new>

#include "velim/errors.h"
#include "velim/r4fxfaxenumerator.h"

// Plugs the fax enumerator into the scan loop of the base class; the type questions are answered
// by a temporary enumerator, so both give the same values.
CR4FxFaxScanner::~CR4FxFaxScanner() = default;

RESTYPE CR4FxFaxScanner::GetResType() { return CR4FxFaxEnumerator().GetResType(); }

TECHTYPE CR4FxFaxScanner::GetTechType() { return CR4FxFaxEnumerator().GetTechType(); }

bool CR4FxFaxScanner::GetEnumerator(std::unique_ptr<CDeviceEnumerator>* enumerator) {
  // The nothrow form turns lack of memory into the null tested next.
  enumerator->reset(new (std::nothrow) CR4FxFaxEnumerator());
  if (!*enumerator)
    return ErrStore("R4FxFaxScanner", __LINE__), Err_(1, "Out of memory allocating enumerator"), false;
  return true;
}
