#include "nxch_message.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace hub {
namespace {

const char* content_type_name(std::uint8_t type) {
  return type == CONTENT_TEXT ? "text" : type == CONTENT_XML ? "xml" : nullptr;
}

// A number's decimal digits, right-aligned in 'width' columns as printf's
// "%3u" writes it.
class Number {
 public:
  explicit Number(unsigned value, std::size_t width = 0) {
    char digits[10];
    std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    size_ = std::max(n, width);
    std::memset(text_, ' ', size_ - n);
    std::memcpy(text_ + size_ - n, digits, n);
  }
  operator std::string_view() const { return {text_, size_}; }

 private:
  char text_[16];
  std::size_t size_;
};

// Text as "%s" takes it: up to a NUL.
std::string_view c_text(std::string_view s) { return s.substr(0, s.find('\0')); }

}  // namespace

void NXCHMessage::Begin(std::string_view body) {
  header_ = 0;
  body_ = 0;
  overflow_ = false;
  pendingBody_ = body.size();
}

bool NXCHMessage::Line(const char* part, std::initializer_list<std::string_view> pieces) {
  if (overflow_) return false;
  std::size_t used = header_ + pendingBody_;
  std::size_t room = used < kMaxMessageBytes ? kMaxMessageBytes - used : 0;
  std::size_t n = 0;
  for (std::string_view p : pieces) n += p.size();
  // Room for a terminating NUL too, as the line always had.
  if (n < room) {
    for (std::string_view p : pieces) {
      std::memcpy(buffer_ + header_, p.data(), p.size());
      header_ += p.size();
    }
    return true;
  }
  HUB_ERROR(log_, LOG_Enabled, "%s%s; exceeds %d byte message limit (HeaderLength=%d BodyLength=%d)",
            "NXCHMessage(): Overflow detected when Constructing ", part,
            static_cast<int>(kMaxMessageBytes), static_cast<int>(header_),
            static_cast<int>(pendingBody_));
  overflow_ = true;
  header_ = 0;
  return false;
}

void NXCHMessage::Finish(std::string_view body, const char* separatorPart) {
  if (!Line(separatorPart, {"\r\n"})) return;
  if (!body.empty()) std::memcpy(buffer_ + header_, body.data(), body.size());
  body_ = body.size();
}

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

NXCHRequest::NXCHRequest(std::uint8_t method, const NXCHUri& requestUri, const NXCHUri& contact,
                         std::uint32_t cseq, std::string_view body, std::uint8_t priority,
                         std::uint8_t contentType, std::string_view version, HubLog* log)
    : NXCHMessage(log), method_(method), cseq_(cseq), requestUri_(requestUri) {
  Begin(body);
  std::string_view v = c_text(version);
  std::string_view name = MethodName(method);
  Line("Request-Line", {name, " ", c_text(requestUri.TextUtf8()), " ", v, "\r\n"});
  if (!contact.Host().empty() && contact.Scheme() != SCHEME_NONE)
    Line("Contact Header", {"Contact:", c_text(contact.TextUtf8()), "\r\n"});
  Line("Request CSeq Header", {"CSeq:", name, " ", Number(cseq), "\r\n"});
  if (!body.empty()) {
    Line("Request Content-Length Header", {"Content-Length:", Number(static_cast<unsigned>(body.size())), "\r\n"});
    if (const char* type = content_type_name(contentType))
      Line("Request Content-Type Header", {"Content-Type:", type, ";charset=utf8\r\n"});
  }
  if (priority != PRIORITY_NORMAL)
    Line("Priority Header", {"Priority:", priority == PRIORITY_URGENT ? "urgent" : "non-urgent", "\r\n"});
  Finish(body, "Request Header/Body Line Separator");
}

NXCHResponse::NXCHResponse(Status status, std::uint8_t cseqMethod, std::uint32_t cseq,
                           std::string_view body, std::uint8_t contentType, std::string_view version,
                           HubLog* log)
    : NXCHMessage(log) {
  Begin(body);
  Line("Status-Line", {c_text(version), " ", Number(status.code, 3), " ", status.reason, "\r\n"});
  Line("Response CSeq Header", {"Cseq:", MethodName(cseqMethod), " ", Number(cseq), "\r\n"});
  if (!body.empty()) {
    Line("Response Content-Length Header", {"Content-Length:", Number(static_cast<unsigned>(body.size())), "\r\n"});
    if (const char* type = content_type_name(contentType))
      Line("Response Content-Type Header", {"Content-Type:", type, ";charset=utf8\r\n"});
  }
  Finish(body, "Response Header/Body Line Separator");
}

}  // namespace hub
