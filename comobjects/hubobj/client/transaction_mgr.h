// The requests a hub client has sent and not yet seen answered, by CSeq.
#pragma once
#include "hub_log.h"
#include "message_parser.h"
#include "nxch_message.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace hub {

class TransactionMgr {
 public:
  // Numbers start at a pseudo-random place: objects of a process (by their
  // instance slot) and clients of a hub (by the time) start apart.
  void Initialize(HubLog* log, int instanceSlot);
  std::uint32_t NextCSeq();
  // Keeps the request and writes it into the connection's outbound FIFO.
  // False (logged) when the table is full, the number is taken or the FIFO
  // refuses; a request the FIFO refused stays in the table.
  bool SendRequest(const NXCHRequest& request, OutboundFifo* connection);
  bool GetAssignedCSeqNumber(const NXCHUri& uri, std::uint8_t method, std::uint32_t* cseq);
  int GetNumTransactionsQueued();
  bool GetRequestURI(std::uint8_t method, std::uint32_t cseq, NXCHUri* uri);
  bool DeleteSentRequest(std::uint32_t cseq);
  // Sends a CANCEL (under newCSeq) of the request numbered 'cancelled'.
  bool CancelSentRequest(std::uint32_t newCSeq, std::uint32_t cancelled, OutboundFifo* connection);
  // The status and, when wanted, the text of a response; a final one ends
  // its transaction.
  void TakeResponse(const MessageParser& response, std::uint16_t* status, std::u16string* body);

 private:
  struct Sent {
    std::uint8_t method;
    NXCHUri uri;
  };
  bool Keep(std::uint32_t cseq, std::uint8_t method, const NXCHUri& uri);

  HubLog* log_ = nullptr;
  bool initialized_ = false;
  std::uint32_t next_ = 1;
  std::mutex mu_;
  std::map<std::uint32_t, Sent> sent_;
};

}  // namespace hub
