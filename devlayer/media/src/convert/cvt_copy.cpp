// The copy converter: equal formats, data unchanged.
#include "cvt_internal.h"
#include "velim/converters.h"

// Leaves the buffer as it is and reports the input length as output; its check accepts any two
// formats, so picking it only for equal ones rests with the caller.
const char* CCvtCopy::GetName() { return "Copy"; }
bool CCvtCopy::GetBlockSizes(long* in, long* out) { return *in = 1, *out = 1, true; }
bool CCvtCopy::Clone(CConverter** out) {
  return cvt::CloneAs<CCvtCopy>(out, "CvtCopy", "Not enough memory to clone copy converter.");
}
bool CCvtCopy::IsCompatible(const CDataFormat&, const CDataFormat&, bool* ok) { return *ok = true, true; }
bool CCvtCopy::DoConvert(void*, long bytes, long* out) { return *out = bytes, true; }
