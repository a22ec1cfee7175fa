// What both ends do with a message that did not parse: keep an incomplete
// one for more bytes, drop what cannot be answered, answer the rest 400.
#pragma once
#include "hub_connection.h"
#include "message_parser.h"

namespace hub {

// False when the bytes must be kept for more to arrive. The reply (if any)
// goes into the connection's outbound FIFO.
bool HandleFailedMessage(HubConnection& conn, const MessageParser& message, HubLog* log);

}  // namespace hub
