// Building one hub message in a fixed buffer: a request (start line,
// Contact, CSeq, Content-Length, Content-Type, Priority) or a response
// (status line, Cseq, Content-Length, Content-Type), then the body. A part
// that does not fit leaves the message empty, which Send refuses.
#pragma once
#include "hub_log.h"
#include "hub_protocol.h"
#include "nxch_uri.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hub {

// Where a built message goes: a connection's outbound FIFO. Takes all of
// the bytes or none of them.
class OutboundFifo {
 public:
  virtual ~OutboundFifo() = default;
  virtual bool WriteOutbound(std::string_view bytes) = 0;
  virtual int SocketNumber() const = 0;
};

class NXCHMessage {
 public:
  NXCHMessage(const NXCHMessage&) = delete;
  NXCHMessage& operator=(const NXCHMessage&) = delete;

  std::string_view Bytes() const { return {buffer_, header_ + body_}; }
  std::size_t HeaderLength() const { return header_; }
  std::size_t BodyLength() const { return body_; }
  bool Empty() const { return header_ + body_ == 0; }
  // Puts the whole message into the FIFO; false (with a log) when empty or
  // when the FIFO has no room for all of it.
  bool Send(OutboundFifo& fifo) const;

 protected:
  explicit NXCHMessage(HubLog* log) : log_(log) {}
  // Starts a message whose body (UTF-8) will follow the header.
  void Begin(std::string_view body);
  // Appends the pieces (each convertible to a string_view) as one line of
  // the header; 'part' names it in the overflow error.
  template <class... Pieces>
  bool Line(const char* part, const Pieces&... pieces);
  // The same with the pieces as views: each measured once.
  template <class... Views>
  bool LineOfViews(const char* part, Views... views);
  void Finish(std::string_view body, const char* separatorPart);
  // The whole header (its empty line included) and the body in one piece,
  // measured and checked once: the usual messages. False, with nothing
  // written, where it does not fit; the line-by-line build then names the
  // part that overflows.
  template <class... Views>
  bool Whole(std::string_view body, Views... views);

  HubLog* log_;
  std::size_t header_ = 0;
  std::size_t body_ = 0;
  bool overflow_ = false;
  char buffer_[kMaxMessageBytes];

 private:
  // Whether n more header bytes leave room for the body and a NUL.
  bool Fits(std::size_t n) const;
  // Logs the overflow of the part and empties the message; false.
  bool Overflow(const char* part);

  std::size_t pendingBody_ = 0;
};

// A request's bytes alone, as the server forwards it.
class NXCHRequestBytes : public NXCHMessage {
 public:
  // contact: an empty NXCHUri writes no Contact line. body: UTF-8.
  NXCHRequestBytes(std::uint8_t method, const NXCHUri& requestUri, const NXCHUri& contact,
                   std::uint32_t cseq, std::string_view body, std::uint8_t priority,
                   std::uint8_t contentType, std::string_view version = kVersionTag,
                   HubLog* log = nullptr);
};

// A request a client sends, with what its transaction keeps of it.
class NXCHRequest : public NXCHRequestBytes {
 public:
  NXCHRequest(std::uint8_t method, const NXCHUri& requestUri, const NXCHUri& contact,
              std::uint32_t cseq, std::string_view body, std::uint8_t priority,
              std::uint8_t contentType, std::string_view version = kVersionTag,
              HubLog* log = nullptr);

  std::uint8_t Method() const { return method_; }
  std::uint32_t CSeq() const { return cseq_; }
  const NXCHUri& RequestUri() const { return requestUri_; }

 private:
  std::uint8_t method_;
  std::uint32_t cseq_;
  NXCHUri requestUri_;
};

class NXCHResponse : public NXCHMessage {
 public:
  NXCHResponse(Status status, std::uint8_t cseqMethod, std::uint32_t cseq,
               std::string_view body = {}, std::uint8_t contentType = CONTENT_TEXT,
               std::string_view version = kVersionTag, HubLog* log = nullptr);
};

}  // namespace hub
