/*
 * Brings libcurl results and errno values to one form, Failure, and logs it. FromCurl and
 * FromErrno build the record, and ReportError turns its code into a name and writes it through
 * Log. The transfer code also takes the code alone from FromCurl for the status trace.
 */
#include "web_errors.h"

#include "webplug.h"

#include "platform/error.h"
#include "platform/text.h"

#include <cstring>

namespace web {

namespace {

struct NamedError {
  unsigned long code;
  const char* name;
};

// Every code in kCurlCodes, and the fallback 12004, has a row here; a code added there without one
// is logged in hex.
const NamedError kNames[] = {
    {0, "SUCCESS"},
    {6, "INVALID_HANDLE"},
    {12002, "INTERNET_TIMEOUT"},
    {12003, "INTERNET_EXTENDED_ERROR"},
    {12004, "INTERNET_INTERNAL_ERROR"},
    {12005, "INTERNET_INVALID_URL"},
    {12006, "INTERNET_UNRECOGNIZED_SCHEME"},
    {12007, "INTERNET_NAME_NOT_RESOLVED"},
    {12014, "INTERNET_INCORRECT_PASSWORD"},
    {12017, "INTERNET_OPERATION_CANCELLED"},
    {12029, "INTERNET_CANNOT_CONNECT"},
    {12030, "INTERNET_CONNECTION_ABORTED"},
    {12031, "INTERNET_CONNECTION_RESET"},
    {12045, "INTERNET_INVALID_CA"},
};

// libcurl's results by the Internet library's codes.
struct Mapped {
  CURLcode rc;
  unsigned long code;
};
// A row with 12003 does more than pick a name: FromCurl attaches the server's last response to
// that code alone.
const Mapped kCurlCodes[] = {
    {CURLE_OPERATION_TIMEDOUT, 12002},
    {CURLE_HTTP_RETURNED_ERROR, 12003},
    {CURLE_REMOTE_ACCESS_DENIED, 12003},
    {CURLE_REMOTE_FILE_NOT_FOUND, 12003},
    {CURLE_UPLOAD_FAILED, 12003},
    {CURLE_QUOTE_ERROR, 12003},
    {CURLE_FTP_COULDNT_RETR_FILE, 12003},
    {CURLE_URL_MALFORMAT, 12005},
    {CURLE_UNSUPPORTED_PROTOCOL, 12006},
    {CURLE_COULDNT_RESOLVE_HOST, 12007},
    {CURLE_COULDNT_RESOLVE_PROXY, 12007},
    {CURLE_LOGIN_DENIED, 12014},
    {CURLE_ABORTED_BY_CALLBACK, 12017},
    {CURLE_COULDNT_CONNECT, 12029},
    {CURLE_RECV_ERROR, 12030},
    {CURLE_PARTIAL_FILE, 12030},
    {CURLE_GOT_NOTHING, 12030},
    {CURLE_SEND_ERROR, 12031},
    {CURLE_PEER_FAILED_VERIFICATION, 12045},
    {CURLE_SSL_CACERT_BADFILE, 12045},
    {CURLE_SSL_CONNECT_ERROR, 12045},
};

std::string one_line(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

Failure FromCurl(CURLcode rc, const char* detail, const std::string& lastResponse) {
  // libcurl may leave the error buffer empty, so its general text for rc stands in. 12004 stays
  // when no row matches.
  Failure f{12004, detail && *detail ? detail : curl_easy_strerror(rc), {}};
  for (const Mapped& m : kCurlCodes)
    if (m.rc == rc) f.code = m.code;
  if (f.code == kExtendedError) f.response = lastResponse;
  return f;
}

Failure FromErrno(int err) { return {plat::ErrnoToWin(err), std::strerror(err), {}}; }

std::string InternetErrorName(unsigned long code) {
  for (const NamedError& n : kNames)
    if (n.code == code) return n.name;
  return plat::Format("0x%lx", code);
}

void ReportError(const char* context, const Failure& f) {
  std::string name = InternetErrorName(f.code);
  // Line breaks become spaces before the cut, so the report stays one log line with at most 255
  // bytes of text.
  std::string text = one_line(f.text).substr(0, 255);
  Log(plat::Format("@F webplug %s Err=%s %s", context, name.c_str(), text.c_str()));
  if (f.code == kExtendedError && !f.response.empty()) Log(one_line(f.response));
}

}  // namespace web
