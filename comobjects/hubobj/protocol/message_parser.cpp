/*
 * Takes one message apart into the parser's fields: start line, headers, then the body that
 * Content-Length measures. Parse first finds the empty line that ends the header, so no line is
 * read before all have arrived. Each line goes to a quick reader that accepts one fixed spelling,
 * and if refused to a tolerant one that works by tokens. Parse does not call Reset, and a field
 * that no line sets keeps its old value, so Reset has to come before each new message.
 */
#include "message_parser.h"

#include "byte_scan.h"
#include "hub_utf8.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace hub {
namespace {

constexpr std::string_view kCrlf = "\r\n";
constexpr std::size_t kMaxDigits = 10;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool is_blank(char c) { return kBlanks.set.Has(c); }

std::size_t skip_blanks(std::string_view s, std::size_t from = 0) {
  while (from < s.size() && is_blank(s[from])) ++from;
  return from;
}

// The next token of s (skipping leading blanks), ended by any of 'ends';
// s is advanced past it.
std::string_view next_token(std::string_view& s, const TokenEnds& ends) {
  s.remove_prefix(skip_blanks(s));
  std::size_t e = FindTokenEnd(s, ends);
  std::string_view t = s.substr(0, e);
  // The character that ended the token stays at the front of s, where the caller can still find
  // it, as ParseContentType does with its ';'.
  s.remove_prefix(e);
  return t;
}

enum class Header { Contact, ContentLength, CSeq, ContentType, Priority, Unknown };

// The known names differ in length: the length picks the one to compare.
Header header_of(std::string_view field) {
  static constexpr std::pair<std::string_view, Header> kHeaders[] = {
      {"contact", Header::Contact},         {"content-length", Header::ContentLength}, {"cseq", Header::CSeq},
      {"content-type", Header::ContentType}, {"priority", Header::Priority},
  };
  // The first name of equal length decides, and the lengths are now 7, 14, 4, 12 and 8. A new
  // header as long as one of these would never be compared.
  for (const auto& [name, header] : kHeaders)
    if (name.size() == field.size()) return SameWord(field, name) ? header : Header::Unknown;
  return Header::Unknown;
}

enum class NumberRead { Ok, NotNumeric, TooLarge };

// Takes digits only, without sign or blanks, up to 4294967295. *out is written only for Ok, so a
// bad number leaves the caller's field as it was.
NumberRead read_number(std::string_view s, std::uint32_t* out) {
  if (s.empty()) return NumberRead::NotNumeric;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return NumberRead::NotNumeric;
    v = v * 10 + static_cast<unsigned>(c - '0');   // no overflow within 19 digits
    // Holding v at 2^32 keeps it too large without overflow, however many digits follow. The loop
    // goes on, as a letter further along still makes the text NotNumeric.
    if (v > 0xFFFFFFFFull) v = 0x100000000ull;
  }
  // Leading zeros count towards the length: eleven digits are TooLarge even if their value is 7.
  if (s.size() > kMaxDigits || v > 0xFFFFFFFFull) return NumberRead::TooLarge;
  *out = static_cast<std::uint32_t>(v);
  return NumberRead::Ok;
}

bool number_header(std::string_view field, std::string_view value, std::uint32_t* out, HubLog* log) {
  switch (read_number(value, out)) {
    case NumberRead::Ok: return true;
    case NumberRead::NotNumeric:
      HUB_WARNING(log, LOG_Detailed, "MessageParser: Non-numeric sequence field in %.*s Header <%s>",
                  static_cast<int>(field.size()), field.data(), std::string(value).c_str());
      return false;
    case NumberRead::TooLarge:
      HUB_WARNING(log, LOG_Detailed, "MessageParser: Invalid numeric value in %.*s Header <%s>",
                  static_cast<int>(field.size()), field.data(), std::string(value).c_str());
      return false;
  }
  return false;
}

// The CRLF at or after 'from' in s; npos when there is none.
std::size_t find_crlf(std::string_view s, std::size_t from) {
  while (from + 1 < s.size()) {
    const void* lf = std::memchr(s.data() + from + 1, '\n', s.size() - from - 1);
    if (!lf) break;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - s.data());
    if (s[at - 1] == '\r') return at - 1;
    from = at;
  }
  return std::string_view::npos;
}

// The ends of a header's lines, found by the scan for the empty line that
// ends it, so the lines are not searched again. Past the first kKept the
// ends are searched once more.
class LineEnds {
 public:
  // Scans s from 'from' for the empty line; its position, or npos when
  // s holds none.
  std::size_t FindEmptyLine(std::string_view s, std::size_t from) {
    count_ = 0;
    std::size_t empty = std::string_view::npos;
    // Each LF after a CR ends the line, one pass over them all (an LF at
    // a line's start has no CR before it).
    ForEachByteOf(s, from + 1, '\n', [&](std::size_t lf) {
      if (s[lf - 1] != '\r') return false;
      const std::size_t e = lf - 1;
      if (e == from) {
        empty = e;
        return true;
      }
      if (count_ < kKept) ends_[count_] = e;
      ++count_;
      from = e + kCrlf.size();
      return false;
    });
    return empty;
  }
  // The end of line i, which starts at 'from' in s.
  std::size_t End(std::string_view s, std::size_t i, std::size_t from) const {
    // i must be below Count(), as later slots were not set by the scan. The ends are offsets, so s
    // must begin at the same byte as the text that was scanned.
    return i < kKept ? ends_[i] : find_crlf(s, from);
  }
  std::size_t Count() const { return count_; }

 private:
  static constexpr std::size_t kKept = 32;
  std::size_t ends_[kKept];
  std::size_t count_ = 0;
};

// Calls fn with each logical line after the first of the header [from,
// header end) of s: a line that starts with a blank continues the one
// before (joined with two blanks).
template <class Fn>
void for_each_line_after_first(std::string_view s, std::size_t from, const LineEnds& ends, Fn&& fn) {
  std::string joined;
  bool first = true;
  // Drops the start line, and any lines folded into it: Parse reads that line itself, up to its
  // first CRLF.
  auto emit = [&](std::string_view line) {
    if (!first) fn(line);
    first = false;
  };
  for (std::size_t i = 0; i < ends.Count(); ++i) {
    std::size_t e = ends.End(s, i, from);
    std::string_view line = s.substr(from, e - from);
    from = e + kCrlf.size();
    // from already stands at the next line, whose first byte tells whether this one goes on. The
    // last line has no next, hence the test of the count.
    bool folded = i + 1 < ends.Count() && (s[from] == ' ' || s[from] == '\t');
    if (!folded && joined.empty()) {
      emit(line);
      continue;
    }
    // "CSeq: GET" followed by " 5" becomes "CSeq: GET   5", the third blank being the
    // continuation's own. The view given to fn then points into joined and is good only during the
    // call.
    joined.append(line);
    if (folded) {
      joined += "  ";
    } else {
      emit(std::string_view(joined));
      joined.clear();
    }
  }
}

}  // namespace

// Gives each field its meaning for a message that lacks it: contentLength 0 is no body, bodyOffset
// 0 no complete body, and priority is normal rather than unknown. decodeText_ is left alone.
void MessageParser::Reset() {
  version.clear();
  type = MSG_UNKNOWN;
  contentLength = 0;
  contentType = CONTENT_NONE;
  cseqMethod = METHOD_UNKNOWN;
  cseq = 0;
  bodyOffset = 0;
  method = METHOD_UNKNOWN;
  requestUri.Clear();
  priority = PRIORITY_NORMAL;
  contact.Clear();
  status = 0;
  reason.clear();
  message.sender.clear();
  message.text.clear();
  error = PARSE_OK;
}

// True means a good message. Otherwise error holds the reason, and fields already read stay set.
// *consumed is 0 for empty input or an incomplete header, all of bytes for a blank or too large
// message or a partial body, the header's size for a bad start line, and the whole message if only
// a header line was bad.
bool MessageParser::Parse(std::string_view bytes, std::size_t* consumed, HubLog* log) {
  *consumed = 0;
  if (bytes.empty()) {
    error = PARSE_EMPTY;
    HUB_WARNING(log, LOG_Detailed, "MessageParser: empty message received");
    return false;
  }
  std::size_t start = 0;
  while (start < bytes.size() && is_space(bytes[start])) ++start;
  if (start == bytes.size()) {
    error = PARSE_BLANK;
    *consumed = bytes.size();
    HUB_WARNING(log, LOG_Detailed, "MessageParser: message received containing only whitespace");
    return false;
  }

  // The empty line must come within 16384 bytes of the first non-space byte. window begins where
  // bytes does, so offsets found in it hold for both.
  std::string_view window = bytes.substr(0, std::min(bytes.size(), start + kMaxMessageBytes));
  LineEnds lines;
  std::size_t empty = lines.FindEmptyLine(window, start);
  if (empty == std::string_view::npos) {
    if (bytes.size() - start >= kMaxMessageBytes) {
      error = PARSE_TOO_LARGE;
      *consumed = bytes.size();
      HUB_WARNING(log, LOG_Enabled, "MessageParser: header exceeds %d bytes",
                  static_cast<int>(kMaxMessageBytes));
      return false;
    }
    error = PARSE_HEADER_INCOMPLETE;
    HUB_WARNING(log, LOG_Detailed, "MessageParser: badly formatted message received. No CRLF line terminator found");
    return false;
  }
  std::size_t headerSize = empty + kCrlf.size();
  std::string_view first = bytes.substr(start, lines.End(bytes, 0, start) - start);
  // Only the version tag at the front, in either case, marks a response. A line that starts in any
  // other way is read as a request.
  type = bytes.size() - start >= kVersionTagLength + 1 &&
                 SameWord(first.substr(0, kVersionTagLength), kVersionTag)
             ? MSG_RESPONSE
             : MSG_REQUEST;
  error = PARSE_BAD_START_LINE;
  // A quick reader that refuses a line has set no field, so the tolerant one starts from the same
  // state.
  bool startOk = type == MSG_RESPONSE ? ReadWrittenStatusLine(first) || ParseStatusLine(first, log)
                                       : ReadWrittenRequestLine(first) || ParseRequestLine(first, log);
  if (!startOk) {
    *consumed = headerSize;
    return false;
  }

  error = PARSE_OK;
  bool good = true;
  // A bad line does not end the loop: Content-Length may come after it, and is needed to step over
  // the body.
  for_each_line_after_first(bytes, start, lines, [&](std::string_view line) {
    if (!ParseHeaderLine(line, log)) good = false;
  });
  if (!good) error = PARSE_BAD_HEADER;

  if (contentLength == 0) {
    *consumed = headerSize;
    return good;
  }
  // Header and body share one limit: after a header of 200 bytes the body may have 16184.
  // Subtracting from the limit, instead of adding to contentLength, leaves no sum that could
  // overflow.
  if (contentLength > kMaxMessageBytes - std::min(headerSize - start, kMaxMessageBytes)) {
    error = PARSE_TOO_LARGE;
    *consumed = bytes.size();
    HUB_WARNING(log, LOG_Enabled, "MessageParser: Content-Length %u exceeds the %d byte message limit",
                contentLength, static_cast<int>(kMaxMessageBytes));
    return false;
  }
  if (bytes.size() - headerSize < contentLength) {
    HUB_WARNING(log, LOG_Detailed,
                "MessageParser: Not enough Buffer space (%d) left for indicated ContentLength(%d)",
                static_cast<int>(bytes.size() - headerSize), static_cast<int>(contentLength));
    // Replaces PARSE_BAD_HEADER if a line was bad too. bodyOffset is not set, so after a Reset
    // DecodeText has nothing to do.
    error = PARSE_BODY_INCOMPLETE;
    *consumed = bytes.size();
    return false;
  }
  bodyOffset = headerSize;
  if (decodeText_) DecodeText(bytes);
  *consumed = headerSize + contentLength;
  return good;
}

// bytes must be the text that Parse was given, as bodyOffset counts from its start. Only a POST
// with a client contact sets message.sender.
void MessageParser::DecodeText(std::string_view bytes) {
  if (contentLength == 0 || bodyOffset == 0) return;   // no body, or not all of it
  BodyText(message.text, Body(bytes));
  if (type == MSG_REQUEST && method == METHOD_POST && contact.Scheme() == SCHEME_CLIENT)
    message.sender = contact.Name();
}

// Replaces what out held and drops everything from the first NUL on.
void BodyText(std::u16string& out, std::string_view body) {
  FromUtf8(out, body);
  std::size_t nul = out.find(u'\0');
  if (nul != std::u16string::npos) out.resize(nul);
}

bool MessageParser::ReadWrittenStatusLine(std::string_view line) {
  // "NXCH/1.1 200 OK": the code's three digits between single blanks.
  constexpr std::size_t kCode = kVersionTagLength + 1, kReason = kCode + 4;
  // The size test makes the indexes valid: the code is at 9 to 11 and the reason starts at 13, so
  // 14 bytes are the least. A missing reason or extra blanks are left to ParseStatusLine.
  if (line.size() <= kReason || line[kVersionTagLength] != ' ' || line[kReason - 1] != ' ' ||
      is_blank(line[kReason]) || line.substr(0, kVersionTagLength) != kVersionTag)
    return false;
  std::uint32_t code = 0;
  if (read_number(line.substr(kCode, 3), &code) != NumberRead::Ok || code < 100) return false;
  AssignUpTo(version, kVersionTag, kVersionChars);
  status = static_cast<std::uint16_t>(code);
  AssignUpTo(reason, line.substr(kReason), kReasonChars);
  return true;
}

bool MessageParser::ReadWrittenRequestLine(std::string_view line) {
  // "POST bob@host:2222 NXCH/1.1"
  std::uint8_t m = METHOD_UNKNOWN;
  const std::size_t uriAt = WrittenMethod(line, &m);
  if (!uriAt) return false;
  const std::string_view rest = line.substr(uriAt);
  const std::size_t uriEnd = FindTokenEnd(rest, kBlanks);
  // The exact size rules out trailing text and makes rest[uriEnd] valid. In "GET x:2222 NXCH/1.1"
  // the URI is 6 bytes long and rest has 6 + 1 + 8 = 15.
  if (uriEnd == 0 || rest.size() != uriEnd + 1 + kVersionTagLength || rest[uriEnd] != ' ' ||
      rest.substr(uriEnd + 1) != kVersionTag)
    return false;
  method = m;
  requestUri.Parse(rest.substr(0, uriEnd));
  AssignUpTo(version, kVersionTag, kVersionChars);
  return true;
}

bool MessageParser::ReadWrittenHeaderLine(std::string_view line) {
  static constexpr std::string_view kCSeq = "CSeq:", kResponseCSeq = "Cseq:", kLength = "Content-Length:",
                                    kContact = "Contact:", kText = "Content-Type:text;charset=utf8",
                                    kXml = "Content-Type:xml;charset=utf8";
  // The written lines differ in their fourth, fifth or ninth byte: a line
  // is compared whole only with the one it can be.
  if (line.size() < kCSeq.size()) return false;
  if (line[3] == 'q') {
    if (!line.starts_with(kCSeq) && !line.starts_with(kResponseCSeq)) return false;
    // Both spellings are five bytes long. "CSeq:POST 17" leaves "POST 17", whose number starts at
    // 5; with a blank after the colon the line is refused here and goes to the token reader.
    const std::string_view value = line.substr(kCSeq.size());
    std::uint8_t m = METHOD_UNKNOWN;
    const std::size_t digits = WrittenMethod(value, &m);
    if (!digits || read_number(value.substr(digits), &cseq) != NumberRead::Ok) return false;
    cseqMethod = m;
    return true;
  }
  if (line[3] != 't') return false;
  if (line[4] == 'a') {
    if (!line.starts_with(kContact)) return false;
    const std::string_view rest = line.substr(kContact.size());
    const std::size_t end = FindTokenEnd(rest, kValueEnds);
    if (end == 0 || rest[0] == ':') return false;
    contact.Parse(rest.substr(0, end));
    return true;
  }
  // Only five bytes are certain so far, so the ninth needs its own size test. It is L in
  // Content-Length and T in Content-Type.
  if (line.size() > 8 && line[8] == 'L')
    return line.starts_with(kLength) && read_number(line.substr(kLength.size()), &contentLength) == NumberRead::Ok;
  if (line == kText || line == kXml) {
    contentType = line == kText ? CONTENT_TEXT : CONTENT_XML;
    return true;
  }
  return false;
}

// Allows several blanks between tokens. A missing or bad code fails the line, but a version of
// another length or an empty reason is only logged, so "NXCH/1.1 200" passes.
bool MessageParser::ParseStatusLine(std::string_view line, HubLog* log) {
  std::string_view rest = line;
  std::string_view ver = next_token(rest, kBlanks);
  std::string_view code = next_token(rest, kBlanks);
  bool ok = true;
  if (ver.empty()) {
    HUB_WARNING(log, LOG_Detailed, "MessageParser: Did not find a Version String in Status Line <%s>",
                std::string(line).c_str());
    ok = false;
  }
  AssignUpTo(version, ver, kVersionChars);
  if (ver.size() != kVersionTagLength) {
    HUB_WARNING(log, LOG_Detailed, "Protocol Version string (%s) does not match (%s)", version.c_str(), kVersionTag);
  }
  std::uint32_t value = 0;
  if (code.empty()) {
    HUB_WARNING(log, LOG_Detailed, "MessageParser: Did not find a Status Code in Status Line <%s>",
                std::string(line).c_str());
    ok = false;
  } else if (code.size() != 3 || read_number(code, &value) != NumberRead::Ok || value < 100) {
    ok = false;
  } else {
    status = static_cast<std::uint16_t>(value);
  }
  AssignUpTo(reason, rest.substr(skip_blanks(rest)), kReasonChars);
  if (reason.empty())
    HUB_WARNING(log, LOG_Detailed, "MessageParser: No Reason Phrase in Status Line <%s>", std::string(line).c_str());
  if (!ok)
    HUB_WARNING(log, LOG_Detailed, "MessageParser: badly formatted Status Line <%s>", std::string(line).c_str());
  return ok;
}

// Fails only if one of the three tokens is missing, and then sets nothing. An unknown method or
// another version is logged and passes, so callers must look at method themselves.
bool MessageParser::ParseRequestLine(std::string_view line, HubLog* log) {
  std::string_view rest = line;
  std::string_view word = next_token(rest, kBlanks);
  std::string_view uri = next_token(rest, kBlanks);
  std::string_view ver = next_token(rest, kBlanks);
  const char* missing = word.empty() ? "MessageParser: Did not find a Method in Request Line <%s>"
                        : uri.empty() ? "MessageParser: Did not find a Request-URI in Request Line <%s>"
                        : ver.empty() ? "MessageParser: Did not find a Version String in Request Line <%s>"
                                      : nullptr;
  if (missing) {
    HUB_WARNING(log, LOG_Detailed, missing, std::string(line).c_str());
    HUB_WARNING(log, LOG_Detailed, "MessageParser: badly formatted Request Line <%s>", std::string(line).c_str());
    return false;
  }
  method = MethodFromWord(word);
  if (method == METHOD_UNKNOWN) {
    std::string w(word);
    HUB_WARNING(log, LOG_Detailed, "MessageParser: Invalid method type found <%s>", w.c_str());
  }
  requestUri.Parse(uri);
  AssignUpTo(version, ver, kVersionChars);
  if (ver != kVersionTag)
    HUB_WARNING(log, LOG_Detailed, "Protocol Version string (%s) does not match (%s) in Request %s",
                version.c_str(), kVersionTag, std::string(line).c_str());
  return true;
}

// False means a known header with no value, a bad number or a bad Content-Type parameter. Unknown
// headers are logged and pass.
bool MessageParser::ParseHeaderLine(std::string_view line, HubLog* log) {
  if (ReadWrittenHeaderLine(line)) return true;
  std::size_t n = FindTokenEnd(line, kFieldEnds);
  std::string_view field = line.substr(0, n);
  while (n < line.size() && kFieldEnds.set.Has(line[n])) ++n;
  std::string_view rest = line.substr(n);
  std::string_view value = next_token(rest, kValueEnds);

  Header header = header_of(field);
  if (header == Header::Unknown) {
    HUB_WARNING(log, LOG_Detailed, "MessageParser: Unknown Header Line found <%s>", std::string(line).c_str());
    return true;
  }
  if (value.empty()) {
    HUB_WARNING(log, LOG_Detailed, "MessageParser: Header Line found without a Field value <%s>",
                std::string(line).c_str());
    return false;
  }
  switch (header) {
    case Header::Contact: contact.Parse(value); return true;
    case Header::ContentLength: return number_header("Content-Length", value, &contentLength, log);
    case Header::CSeq: {
      cseqMethod = MethodFromWord(value);
      std::string_view number = next_token(rest, kValueEnds);
      return number_header("CSeq", number, &cseq, log);
    }
    case Header::ContentType: return ParseContentType(value, rest, log);
    default:
      // Only Priority gets here, as Unknown returned above. A word that is none of these three
      // still passes.
      priority = SameWord(value, "normal") || SameWord(value, "non-urgent") ? PRIORITY_NORMAL
                 : SameWord(value, "urgent")                               ? PRIORITY_URGENT
                                                                          : PRIORITY_UNKNOWN;
      return true;
  }
}

// Reads the type and at most one parameter. Another type than text or xml gives CONTENT_NONE and
// passes, as does a parameter without a value. Another parameter than charset, or another charset
// than utf8, fails the line, with contentType already set.
bool MessageParser::ParseContentType(std::string_view value, std::string_view rest, HubLog* log) {
  contentType = SameWord(value, "text") ? CONTENT_TEXT : SameWord(value, "xml") ? CONTENT_XML : CONTENT_NONE;
  std::size_t semi = rest.find(';');
  if (semi == std::string_view::npos) return true;
  std::string_view param = rest.substr(semi + 1);
  param = next_token(param, kValueEnds);
  std::size_t eq = param.find('=');
  std::string_view name = param.substr(0, eq);
  std::string_view val = eq == std::string_view::npos ? std::string_view() : param.substr(eq + 1);
  if (val.empty()) {
    HUB_WARNING(log, LOG_Detailed, "MessageParser: Parameter <%s> to Content-Type Header has no value -- ignoring",
                std::string(name).c_str());
    return true;
  }
  if (!SameWord(name, "charset")) {
    HUB_WARNING(log, LOG_Detailed, "MessageParser: Unknown Content-Type parameter <%s> found",
                std::string(name).c_str());
    return false;
  }
  if (!SameWord(val, "utf8")) {
    std::string v(val);
    HUB_WARNING(log, LOG_Detailed, "MessageParser: Unknown charset <%s> in Content-Type ", v.c_str());
    return false;
  }
  return true;
}

}  // namespace hub
