/*
 * Builds the wire text of a request or response straight into the message's fixed buffer. Each
 * constructor calls Begin to reserve the body's size, then either writes header and body in one go
 * with Whole, or adds header lines one by one and ends with Finish, which copies the body behind
 * the empty line. Both ways must produce the same bytes, so a change to a header's spelling or
 * order belongs in both. An overflow sticks: later lines are skipped and the message stays empty,
 * which Send reports as a failure.
 */
#include "nxch_message.h"

#include <algorithm>
#include <cstring>

namespace hub {
namespace {

// Null for any other type; the constructors then leave out the Content-Type line but still write
// Content-Length.
const char* content_type_name(std::uint8_t type) {
  return type == CONTENT_TEXT ? "text" : type == CONTENT_XML ? "xml" : nullptr;
}

// A number's decimal digits, right-aligned in 'width' columns as printf's
// "%3u" writes it.
class Number {
 public:
  // Fills text_ from its end towards its start, so no digit count is needed beforehand. The width
  // must not exceed the 16 bytes of text_; a 32-bit value needs at most ten.
  explicit Number(unsigned value, std::size_t width = 0) {
    // Two digits a step: a CSeq has seven or more.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* const end = text_ + sizeof text_;
    begin_ = end;
    auto pair = [&](unsigned twoDigits) {
      begin_ -= 2;
      std::memcpy(begin_, kPairs + 2 * twoDigits, 2);
    };
    // 1234567 gives the pairs 67, 45 and 23, then leaves 1 for the single-digit branch below. Zero
    // skips the loop and still writes one '0'.
    for (; value >= 100; value /= 100) pair(value % 100);
    if (value >= 10) pair(value);
    else *--begin_ = static_cast<char>('0' + value);
    while (static_cast<std::size_t>(end - begin_) < width) *--begin_ = ' ';
  }
  // begin_ points into the object's own text_, so a copied pointer would refer to the source's
  // array. Views taken from a Number last only as long as it does; the temporaries in the calls
  // below live until the full call has returned.
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  operator std::string_view() const { return {begin_, static_cast<std::size_t>(text_ + sizeof text_ - begin_)}; }

 private:
  char text_[16];
  char* begin_;
};

// Text as "%s" takes it: up to a NUL.
std::string_view c_text(std::string_view s) { return s.substr(0, s.find('\0')); }

// Copies s to p; returns the end. Header pieces are short: they are copied
// by a few word moves, which the compiler folds for the literals, instead of
// a call each.
inline char* put(char* p, std::string_view s) {
  const char* from = s.data();
  const std::size_t n = s.size();
  if (n > 16) {
    std::memcpy(p, from, n);
  } else if (n >= 8) {
    std::memcpy(p, from, 8);
    std::memcpy(p + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(p, from, 4);
    std::memcpy(p + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(p, from, 2);
    std::memcpy(p + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    *p = *from;
  }
  return p + n;
}

}  // namespace

void NXCHMessage::Begin(std::string_view body) {
  header_ = 0;
  body_ = 0;
  overflow_ = false;
  pendingBody_ = body.size();
}

// The body counts as used although it is not copied yet, so the header can never take its space.
// The subtraction is guarded because a body larger than the buffer would wrap the unsigned result.
// With 100 bytes of room, 99 fit and 100 do not.
bool NXCHMessage::Fits(std::size_t n) const {
  std::size_t used = header_ + pendingBody_;
  std::size_t room = used < kMaxMessageBytes ? kMaxMessageBytes - used : 0;
  // Room for a terminating NUL too, as the line always had.
  return n < room;
}

bool NXCHMessage::Overflow(const char* part) {
  // Logged before header_ is cleared, so the message shows how far the header had got.
  HUB_ERROR(log_, LOG_Enabled, "%s%s; exceeds %d byte message limit (HeaderLength=%d BodyLength=%d)",
            "NXCHMessage(): Overflow detected when Constructing ", part,
            static_cast<int>(kMaxMessageBytes), static_cast<int>(header_),
            static_cast<int>(pendingBody_));
  overflow_ = true;
  // body_ is still 0 here, as the body is copied last; clearing header_ is therefore enough to
  // make Empty() true.
  header_ = 0;
  return false;
}

template <class... Pieces>
bool NXCHMessage::Line(const char* part, const Pieces&... pieces) {
  return LineOfViews(part, std::string_view(pieces)...);
}

template <class... Views>
bool NXCHMessage::LineOfViews(const char* part, Views... views) {
  // Without this check a short line after an overflow would fit again in the emptied buffer and
  // leave a message with its start missing.
  if (overflow_) return false;
  const std::size_t n = (views.size() + ...);
  if (!Fits(n)) return Overflow(part);
  char* p = buffer_ + header_;
  ((p = put(p, views)), ...);
  header_ += n;
  return true;
}

// Does not look at overflow_, so it belongs directly after Begin. On failure header_ is still 0
// and the lines can start from the front.
template <class... Views>
bool NXCHMessage::Whole(std::string_view body, Views... views) {
  const std::size_t n = (views.size() + ...);
  if (!Fits(n)) return false;
  char* p = buffer_ + header_;
  ((p = put(p, views)), ...);
  header_ += n;
  if (!body.empty()) std::memcpy(buffer_ + header_, body.data(), body.size());
  body_ = body.size();
  return true;
}

// The body needs no check of its own: every line was measured with its size reserved. This holds
// only if it is the same body that was given to Begin.
void NXCHMessage::Finish(std::string_view body, const char* separatorPart) {
  if (!Line(separatorPart, "\r\n")) return;
  if (!body.empty()) std::memcpy(buffer_ + header_, body.data(), body.size());
  body_ = body.size();
}

// The FIFO takes everything or nothing, hence the constant 0 in the second error.
bool NXCHMessage::Send(OutboundFifo& fifo) const {
  if (Empty()) {
    HUB_ERROR(log_, LOG_Enabled, "Attempting to send a empty Message -- usually an error in construction");
    return false;
  }
  if (!fifo.WriteOutbound(Bytes())) {
    HUB_ERROR(log_, LOG_Enabled, "Send: Outbound FIFO overflow for Socket %d. Only %ld of %ld written.",
              fifo.SocketNumber(), 0L, static_cast<long>(header_ + body_));
    return false;
  }
  return true;
}

NXCHRequestBytes::NXCHRequestBytes(std::uint8_t method, const NXCHUri& requestUri, const NXCHUri& contact,
                                   std::uint32_t cseq, std::string_view body, std::uint8_t priority,
                                   std::uint8_t contentType, std::string_view version, HubLog* log)
    : NXCHMessage(log) {
  Begin(body);
  std::string_view v = c_text(version);
  std::string_view name = MethodName(method);
  // A contact needs both a host and a scheme, the same condition under which NXCHUri builds any
  // text; otherwise the line would be a bare "Contact:".
  const bool withContact = !contact.Host().empty() && contact.Scheme() != SCHEME_NONE;
  // A client's POST to another: every line but Priority.
  if (withContact && !body.empty() && priority == PRIORITY_NORMAL && contentType == CONTENT_TEXT &&
      Whole(body, name, std::string_view(" "), c_text(requestUri.TextUtf8()), std::string_view(" "), v,
            std::string_view("\r\nContact:"), c_text(contact.TextUtf8()), std::string_view("\r\nCSeq:"), name,
            std::string_view(" "), std::string_view(Number(cseq)), std::string_view("\r\nContent-Length:"),
            std::string_view(Number(static_cast<unsigned>(body.size()))),
            std::string_view("\r\nContent-Type:text;charset=utf8\r\n\r\n")))
    return;
  // Reached for other kinds of request, and also when Whole did not fit. In that case one of these
  // lines overflows too, since their sizes add up to the same total.
  Line("Request-Line", name, " ", c_text(requestUri.TextUtf8()), " ", v, "\r\n");
  if (withContact)
    Line("Contact Header", "Contact:", c_text(contact.TextUtf8()), "\r\n");
  Line("Request CSeq Header", "CSeq:", name, " ", Number(cseq), "\r\n");
  if (!body.empty()) {
    Line("Request Content-Length Header", "Content-Length:", Number(static_cast<unsigned>(body.size())), "\r\n");
    if (const char* type = content_type_name(contentType))
      Line("Request Content-Type Header", "Content-Type:", type, ";charset=utf8\r\n");
  }
  // Any value other than normal and urgent is written as "non-urgent".
  if (priority != PRIORITY_NORMAL)
    Line("Priority Header", "Priority:", priority == PRIORITY_URGENT ? "urgent" : "non-urgent", "\r\n");
  Finish(body, "Request Header/Body Line Separator");
}

// The base class builds the complete message first; the members are separate copies and stay
// readable even if the message overflowed and is empty.
NXCHRequest::NXCHRequest(std::uint8_t method, const NXCHUri& requestUri, const NXCHUri& contact,
                         std::uint32_t cseq, std::string_view body, std::uint8_t priority,
                         std::uint8_t contentType, std::string_view version, HubLog* log)
    : NXCHRequestBytes(method, requestUri, contact, cseq, body, priority, contentType, version, log),
      method_(method),
      cseq_(cseq),
      requestUri_(requestUri) {}

NXCHResponse::NXCHResponse(Status status, std::uint8_t cseqMethod, std::uint32_t cseq,
                           std::string_view body, std::uint8_t contentType, std::string_view version,
                           HubLog* log)
    : NXCHMessage(log) {
  Begin(body);
  // Only a response without a body takes the short way, so its header ends right after the Cseq
  // line with no Content-Length. The code is padded to three columns: 200 stays "200", while 7
  // would become two blanks and a 7.
  if (body.empty() &&
      Whole(body, c_text(version), std::string_view(" "), std::string_view(Number(status.code, 3)),
            std::string_view(" "), std::string_view(status.reason), std::string_view("\r\nCseq:"),
            std::string_view(MethodName(cseqMethod)), std::string_view(" "), std::string_view(Number(cseq)),
            std::string_view("\r\n\r\n")))
    return;
  Line("Status-Line", c_text(version), " ", Number(status.code, 3), " ", status.reason, "\r\n");
  Line("Response CSeq Header", "Cseq:", MethodName(cseqMethod), " ", Number(cseq), "\r\n");
  if (!body.empty()) {
    Line("Response Content-Length Header", "Content-Length:", Number(static_cast<unsigned>(body.size())), "\r\n");
    if (const char* type = content_type_name(contentType))
      Line("Response Content-Type Header", "Content-Type:", type, ";charset=utf8\r\n");
  }
  Finish(body, "Response Header/Body Line Separator");
}

}  // namespace hub
