// What the hub objects of one module share: the map from hidden window to
// object, the module's log client, the ErrorPopup switch and the names of
// the error codes.
#pragma once
#include "comobject/log_file.h"
#include "platform/window.h"

#include <string>

namespace hub {

class CHubObj;

constexpr char kHiddenWindowClass[] = "HubObjHiddenWindowClass";
constexpr char kHiddenWindowTitle[] = "HalvernHubObjHiddenWindow";

HWND CreateObjectWindow(CHubObj* object);
void DestroyObjectWindow(HWND window);

CLogFile& ModuleLogFile();
// True for the first object of the module (its start prints a line of its own).
bool FirstObjectOfModule();
bool ErrorPopupEnabled();
void SetErrorPopupEnabled(bool on);
std::string CseName(int code);
// "Built " and the build date and time.
std::string BuildStamp();

}  // namespace hub
