// Declarations of the call-logging library functions the device layer uses.
#pragma once

extern "C" {
// The user attribute set on the device (a text here); 0 on success.
int cl_GetUsrAttr(int dev, void** usrattr);
// Exported by libcllib.so for tests: the text cl_GetUsrAttr gives for 'dev';
// null makes the call fail.
void simcl_set_usrattr(int dev, const char* text);
}
