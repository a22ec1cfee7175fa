// The hub's wire vocabulary: version tag, methods, URI schemes, limits and
// every status the system sends with its reason phrase. Client, server and
// tests read these from here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hub {

inline constexpr char kVersionTag[] = "NXCH/1.1";
constexpr std::size_t kVersionTagLength = 8;

// Sizes of one message and of the fields kept from it.
constexpr std::size_t kMaxMessageBytes = 16384;
constexpr std::size_t kUriNameUnits = 1296;
constexpr std::size_t kUriHostChars = 512;
constexpr std::size_t kReasonChars = 1024;
constexpr std::size_t kVersionChars = 31;

// Connection buffers and queue limits.
constexpr std::size_t kFifoBytes = 32768;
constexpr std::size_t kReceiveBytes = 32768;
constexpr int kMaxServerConnections = 768;
constexpr int kClientQueueLimit = 64;
constexpr int kProtocolQueueSlots = 32;
constexpr int kMaxOutstandingRequests = 256;
constexpr std::size_t kInstanceNameChars = 1280;
constexpr std::size_t kMessageTextUnits = 4096;

enum Method : std::uint8_t {
  METHOD_REGISTER = 0,
  METHOD_GET = 1,
  METHOD_PUT = 2,
  METHOD_POST = 3,
  METHOD_CANCEL = 4,
  METHOD_UNKNOWN = 255,
};

enum Scheme : std::uint8_t {
  SCHEME_CLIENT = 0,
  SCHEME_VAR = 1,
  SCHEME_SEMAPHORE = 2,
  SCHEME_NONE = 255,
};

enum MessageType : std::uint8_t { MSG_REQUEST = 0, MSG_RESPONSE = 1, MSG_UNKNOWN = 255 };
enum ContentType : std::uint8_t { CONTENT_TEXT = 0, CONTENT_XML = 1, CONTENT_NONE = 255 };
enum Priority : std::uint8_t { PRIORITY_NORMAL = 0, PRIORITY_URGENT = 1, PRIORITY_UNKNOWN = 255 };

// The same word, ASCII letters in either case. Inline: the parser asks it
// for every header name and method word.
inline bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned x = static_cast<unsigned char>(a[i]);
    unsigned y = static_cast<unsigned char>(b[i]);
    // Different bytes match only as the two cases of one letter.
    if (x != y && ((x | 0x20u) != (y | 0x20u) || (x | 0x20u) - 'a' > 'z' - 'a')) return false;
  }
  return true;
}
// The first 'most' characters of s into out. Cut after the copy: a copy
// whose length the compiler knows is bounded is inlined as a slow string
// instruction, where the library's copy of a few bytes is fast. Appended
// to the emptied string, which is less work than an assign, whose checks
// are for an s that lies within out: s never does here.
inline void AssignUpTo(std::string& out, std::string_view s, std::size_t most) {
  out.clear();
  out.append(s);
  if (out.size() > most) out.resize(most);
}
// The method as written on the wire ("REGISTER"); empty for an unknown code.
const char* MethodName(std::uint8_t method);
// The method's name in log lines ("Register", "Unknown", "Error").
const char* MethodLogName(std::uint8_t method);
// A method word in any case, or METHOD_UNKNOWN.
std::uint8_t MethodFromWord(std::string_view word);
// A method as the wire writes it (upper case) and one blank at the start of
// s: *method gets it and the length with the blank is returned; 0 when s
// does not start so.
std::size_t WrittenMethod(std::string_view s, std::uint8_t* method);
const char* MessageTypeName(std::uint8_t type);
// "client", "var", "semaphore" in any case, or SCHEME_NONE.
std::uint8_t SchemeFromWord(std::string_view word);
// The scheme as a URI writes it before its ':'; empty for a client, whose
// scheme is not written, and for an unknown code.
std::string_view SchemePrefix(std::uint8_t scheme);

struct Status {
  std::uint16_t code;
  const char* reason;
};

namespace status {
inline constexpr Status Trying{100, "Trying"};
inline constexpr Status Queued{182, "Queued"};
inline constexpr Status Ok{200, "OK"};
inline constexpr Status Created{201, "Created"};
inline constexpr Status BadRequest{400, "Bad Request"};
inline constexpr Status InvalidContact{400, "Invalid Contact URI"};
inline constexpr Status BadClientUri{400, "Bad Request (For Client URI)"};
inline constexpr Status BadRequestUri{400, "Bad Request (Bad Request URI)"};
inline constexpr Status NullVariable{400, "Bad Request (Null Variable)"};
inline constexpr Status BadRange{400, "Bad Request (Invalid or Missing Variable Subscript Range)"};
inline constexpr Status BadSubscript{400, "Bad Request (Invalid or Missing Variable Subscript)"};
inline constexpr Status OutOfRange{400, "Bad Request (Variable Subscript Out of Range)"};
inline constexpr Status NoSemaphoreName{400, "Bad Request (No Semaphore Name)"};
inline constexpr Status InvalidAtClient{400, "Invalid Request received at Client"};
inline constexpr Status NotRegistered{403, "Forbidden (Client Not Registered)"};
inline constexpr Status Forbidden{403, "Forbidden"};
inline constexpr Status NotFound{404, "Not Found"};
inline constexpr Status VarMethodNotAllowed{405, "Method Not Allowed (For Variable URI)"};
inline constexpr Status SemMethodNotAllowed{405, "Method Not Allowed (For Semaphore URI)"};
inline constexpr Status TooBig{406, "Not Acceptable (Created Object Too Big)"};
inline constexpr Status Conflict{409, "Conflict"};
inline constexpr Status Duplicate{409, "Conflict (Duplicate Request)"};
inline constexpr Status NoTransaction{481, "Transaction Does Not Exist"};
inline constexpr Status Terminated{487, "Request Terminated"};
inline constexpr Status QueueFull{499, "Internal Error (Queue Full)"};
inline constexpr Status InternalServerError{501, "Internal Server Error"};
inline constexpr Status ServerError{501, "Server Error"};
}  // namespace status

// Statuses that exist only inside a client: a wait that timed out, and a
// wait that ended without its response (also the status before any arrived).
constexpr std::uint16_t kStatusTimedOut = 408;
constexpr std::uint16_t kStatusNoResponse = 499;

}  // namespace hub
