#include "nxch_message.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace hub {
namespace {

const char* content_type_name(std::uint8_t type) {
  return type == CONTENT_TEXT ? "text" : type == CONTENT_XML ? "xml" : nullptr;
}

}  // namespace

void NXCHMessage::Begin(std::string_view body) {
  header_ = 0;
  body_ = 0;
  overflow_ = false;
  pendingBody_ = body.size();
}

bool NXCHMessage::Line(const char* part, const char* fmt, ...) {
  if (overflow_) return false;
  std::size_t used = header_ + pendingBody_;
  std::size_t room = used < kMaxMessageBytes ? kMaxMessageBytes - used : 0;
  va_list ap;
  va_start(ap, fmt);
  int n = room ? std::vsnprintf(buffer_ + header_, room, fmt, ap) : -1;
  va_end(ap);
  if (n >= 0 && static_cast<std::size_t>(n) < room) {
    header_ += static_cast<std::size_t>(n);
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
  if (!Line(separatorPart, "\r\n")) return;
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
  std::string v(version);
  Line("Request-Line", "%s %s %s\r\n", MethodName(method), requestUri.TextUtf8().c_str(), v.c_str());
  if (!contact.Host().empty() && contact.Scheme() != SCHEME_NONE)
    Line("Contact Header", "Contact:%s\r\n", contact.TextUtf8().c_str());
  Line("Request CSeq Header", "CSeq:%s %u\r\n", MethodName(method), cseq);
  if (!body.empty()) {
    Line("Request Content-Length Header", "Content-Length:%u\r\n", static_cast<unsigned>(body.size()));
    if (const char* type = content_type_name(contentType))
      Line("Request Content-Type Header", "Content-Type:%s;charset=utf8\r\n", type);
  }
  if (priority != PRIORITY_NORMAL)
    Line("Priority Header", "Priority:%s\r\n", priority == PRIORITY_URGENT ? "urgent" : "non-urgent");
  Finish(body, "Request Header/Body Line Separator");
}

NXCHResponse::NXCHResponse(Status status, std::uint8_t cseqMethod, std::uint32_t cseq,
                           std::string_view body, std::uint8_t contentType, std::string_view version,
                           HubLog* log)
    : NXCHMessage(log) {
  Begin(body);
  std::string v(version);
  Line("Status-Line", "%s %3u %s\r\n", v.c_str(), static_cast<unsigned>(status.code), status.reason);
  Line("Response CSeq Header", "Cseq:%s %u\r\n", MethodName(cseqMethod), cseq);
  if (!body.empty()) {
    Line("Response Content-Length Header", "Content-Length:%u\r\n", static_cast<unsigned>(body.size()));
    if (const char* type = content_type_name(contentType))
      Line("Response Content-Type Header", "Content-Type:%s;charset=utf8\r\n", type);
  }
  Finish(body, "Response Header/Body Line Separator");
}

}  // namespace hub
