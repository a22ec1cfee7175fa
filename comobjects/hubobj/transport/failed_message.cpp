/*
 * Sorts a message that failed to parse into kept, discarded or answered, and returns whether the
 * caller may move past its bytes.
 */
#include "failed_message.h"

namespace hub {

bool HandleFailedMessage(HubConnection& conn, const MessageParser& m, HubLog* log) {
  if (m.Incomplete()) {
    HUB_DETAIL(log, "Partial message received on Socket %d", conn.SocketNumber());
    return false;
  }
  // The 400 reply repeats method and CSeq, so a request lacking either gets none.
  if (m.type == MSG_RESPONSE || m.method == METHOD_UNKNOWN || m.cseq == 0) {
    HUB_WARNING(log, LOG_Enabled, "Could not parse received message (Type=%s Error=%d) - discarding",
                MessageTypeName(m.type), m.error);
    return true;
  }
  HUB_WARNING(log, LOG_Enabled, "Unparsable Request received message (Method=%s CSeq=%d Error=%d)",
              MethodLogName(m.method), static_cast<int>(m.cseq), m.error);
  NXCHResponse reply(status::BadRequest, m.method, m.cseq, {}, CONTENT_TEXT, kVersionTag, log);
  reply.Send(conn);
  return true;
}

}  // namespace hub
