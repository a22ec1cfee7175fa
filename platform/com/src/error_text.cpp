/*
 * Takes the thread's pending error info and returns its description as UTF-8, or an empty string;
 * a second call finds the slot already emptied.
 */
#include "com/error_text.h"

#include "com/errorinfo.h"
#include "platform/text.h"

namespace com {

std::string TakeErrorDescription() {
  IErrorInfo* error = nullptr;
  if (GetErrorInfo(0, &error) != S_OK || !error) return {};
  std::string description;
  BSTR text = nullptr;
  if (SUCCEEDED(error->GetDescription(&text)) && text) description = plat::U16ToUtf8(BstrView(text));
  SysFreeString(text);
  error->Release();
  return description;
}

}  // namespace com
