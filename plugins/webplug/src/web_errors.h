// Failures of a transfer step, named with the Internet library's error
// names, and the "@F" report of each.
#pragma once
#include <curl/curl.h>

#include <string>

namespace web {

struct Failure {
  unsigned long code = 0;   // an Internet library or system error code
  std::string text;         // what went wrong, in words
  std::string response;     // the server's last response line, for 12003
};

constexpr unsigned long kExtendedError = 12003;

// The failure of a transfer that libcurl ended with 'rc'.
Failure FromCurl(CURLcode rc, const char* detail, const std::string& lastResponse);
// A failure of the system with errno 'err'.
Failure FromErrno(int err);
// "INTERNET_TIMEOUT" and the others; "0x%x" for a code without a name.
std::string InternetErrorName(unsigned long code);
// "@F webplug <context> Err=<name> <text>", and the server's response.
void ReportError(const char* context, const Failure& f);

}  // namespace web
