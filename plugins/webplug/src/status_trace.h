// The transfer's status lines ("webplug Task=%d %s ..."), written while the
// trace flag is on, with the Internet library's status names and numbers.
#pragma once
#include <string>

namespace web {

enum InternetStatus : unsigned long {
  kResolvingName = 10,
  kNameResolved = 11,
  kConnectingToServer = 20,
  kConnectedToServer = 21,
  kSendingRequest = 30,
  kRequestSent = 31,
  kReceivingResponse = 40,
  kResponseReceived = 41,
  kHandleCreated = 60,
  kHandleClosing = 70,
  kRequestComplete = 100,
  kRedirect = 110,
};

// What a status carries; each status's line shows the part its kind has.
struct StatusInfo {
  std::string name;            // host, address or URL
  long bytes = 0;
  unsigned long result = 0;    // a handle, or 1/0 for a request's outcome
  unsigned long error = 0;
  unsigned long handle = 0;
};

// "RESOLVING_NAME" and the others; "INTERNET_STATUS_0x%lx" for the rest.
std::string InternetStatusName(unsigned long status);
void WebStatusCallback(int task, unsigned long status, const StatusInfo& info = {});

}  // namespace web
