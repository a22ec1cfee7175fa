// The calling thread's error info as a text, for callers that log a failure.
#pragma once
#include <string>

namespace com {
// The description of the thread's error info in UTF-8, empty when there is
// none; taking it clears it, as GetErrorInfo does.
std::string TakeErrorDescription();
}  // namespace com
