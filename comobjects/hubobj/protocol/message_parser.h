// Splits received bytes into one hub message. The parser reads only the
// bytes it is given and never changes them: a message that has not fully
// arrived (codes 5 and 6) can be parsed again once more bytes came. The
// record is also what the client's queues keep of a message.
#pragma once
#include "hub_log.h"
#include "hub_protocol.h"
#include "nxch_uri.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hub {

// The sender's name and the text of a message (a response's body has no sender).
struct ClientMessage {
  std::u16string sender;
  std::u16string text;
};

class MessageParser {
 public:
  enum ParseError {
    PARSE_OK = 0,
    PARSE_EMPTY = 1,
    PARSE_BLANK = 2,
    PARSE_BAD_START_LINE = 3,
    PARSE_BAD_HEADER = 4,
    PARSE_HEADER_INCOMPLETE = 5,
    PARSE_BODY_INCOMPLETE = 6,
    // More than one message may hold: a header without end within the
    // limit, or a Content-Length past it. The stream cannot be followed.
    PARSE_TOO_LARGE = 7,
  };

  // decodeText false: Parse leaves the body undecoded (message stays
  // empty) until DecodeText is called, for readers that seldom need it.
  MessageParser() = default;
  explicit MessageParser(bool decodeText) : decodeText_(decodeText) {}

  // Every field as new; the strings keep their storage, as a loop parses
  // message after message into one parser.
  void Reset();
  // Parses the message at the start of bytes. True for a whole message
  // without bad lines. *consumed is what the message took (all of the bytes
  // for codes 5, 6 and 7).
  bool Parse(std::string_view bytes, std::size_t* consumed, HubLog* log = nullptr);
  bool Incomplete() const { return error == PARSE_HEADER_INCOMPLETE || error == PARSE_BODY_INCOMPLETE; }
  // The method a response to this request names in its Cseq line: the
  // request's own, else its CSeq header's (a response read as a request has
  // only that one); METHOD_UNKNOWN when neither is known.
  std::uint8_t AnswerMethod() const { return method != METHOD_UNKNOWN ? method : cseqMethod; }
  // The body within the bytes given to Parse.
  std::string_view Body(std::string_view bytes) const {
    return bytes.substr(bodyOffset, contentLength);
  }
  // Fills message from the body within bytes (those given to Parse), once
  // all of it arrived: its text, and the sender of a client POST.
  void DecodeText(std::string_view bytes);

  std::string version;
  std::uint8_t type = MSG_UNKNOWN;
  std::uint32_t contentLength = 0;
  std::uint8_t contentType = CONTENT_NONE;
  std::uint8_t cseqMethod = METHOD_UNKNOWN;
  std::uint32_t cseq = 0;
  std::size_t bodyOffset = 0;
  std::uint8_t method = METHOD_UNKNOWN;
  NXCHUri requestUri;
  std::uint8_t priority = PRIORITY_NORMAL;
  NXCHUri contact;
  std::uint16_t status = 0;
  std::string reason;
  ClientMessage message;
  int error = PARSE_OK;

 private:
  bool decodeText_ = true;

  // The lines in the one spelling hub messages are written in ("CSeq:POST
  // 12", single blanks, nothing more), read without the general
  // tokenizer: most of what a busy server parses. False, with nothing
  // changed, for any other line; the general reading then takes it.
  bool ReadWrittenStatusLine(std::string_view line);
  bool ReadWrittenRequestLine(std::string_view line);
  bool ReadWrittenHeaderLine(std::string_view line);

  bool ParseStatusLine(std::string_view line, HubLog* log);
  bool ParseRequestLine(std::string_view line, HubLog* log);
  bool ParseHeaderLine(std::string_view line, HubLog* log);
  bool ParseContentType(std::string_view value, std::string_view rest, HubLog* log);
};

// A body's text: its units up to the first NUL.
void BodyText(std::u16string& out, std::string_view body);

}  // namespace hub
