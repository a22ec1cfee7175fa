/*
 * Writes one log line for a step of a transfer, for the task that owns it, while g_trace is on.
 * The number is first turned into a name through a fixed table, then the status decides which part
 * of StatusInfo the line shows. The calls come from the transfer's own thread, so the flag can
 * change between two lines of one transfer.
 */
#include "status_trace.h"

#include "platform/text.h"
#include "web_errors.h"
#include "webplug.h"

namespace web {

namespace {

struct NamedStatus {
  unsigned long status;
  const char* name;
};

const NamedStatus kStatusNames[] = {
    {10, "RESOLVING_NAME"},      {11, "NAME_RESOLVED"},       {20, "CONNECTING_TO_SERVER"},
    {21, "CONNECTED_TO_SERVER"}, {30, "SENDING_REQUEST"},     {31, "REQUEST_SENT"},
    {40, "RECEIVING_RESPONSE"},  {41, "RESPONSE_RECEIVED"},   {42, "CTL_RESPONSE_RECEIVED"},
    {43, "PREFETCH"},            {50, "CLOSING_CONNECTION"},  {51, "CONNECTION_CLOSED"},
    {60, "HANDLE_CREATED"},      {70, "HANDLE_CLOSING"},      {100, "REQUEST_COMPLETE"},
    {110, "REDIRECT"},           {120, "INTERMEDIATE_RESPONSE"}, {200, "STATE_CHANGE"},
};

}  // namespace

std::string InternetStatusName(unsigned long status) {
  for (const NamedStatus& n : kStatusNames)
    if (n.status == status) return n.name;
  // A number outside the table is shown in hex: 300 gives INTERNET_STATUS_0x12c.
  return plat::Format("INTERNET_STATUS_0x%lx", status);
}

void WebStatusCallback(int task, unsigned long status, const StatusInfo& info) {
  if (!g_trace) return;
  const std::string name = InternetStatusName(status);
  const char* s = name.c_str();
  switch (status) {
    case kResolvingName:
    case kNameResolved:
    case kRedirect:
      return Log(plat::Format("webplug Task=%d %s Name=%s", task, s, info.name.c_str()));
    case kRequestSent:
    case kResponseReceived:
      return Log(plat::Format("webplug Task=%d %s Bytes=%ld", task, s, info.bytes));
    case kHandleCreated:
    case kRequestComplete:
      // An error of 0, as for a new handle, reads Err=SUCCESS, since InternetErrorName has a row
      // for it.
      return Log(plat::Format("webplug Task=%d %s Result=0x%lx Err=%s", task, s, info.result,
                              InternetErrorName(info.error).c_str()));
    case kHandleClosing:
      return Log(plat::Format("webplug Task=%d %s Handle=0x%1lx", task, s, info.handle));
    default:
      return Log(plat::Format("webplug Task=%d %s", task, s));
  }
}

}  // namespace web
