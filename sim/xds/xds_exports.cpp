// The library's calls over the simulated chassis: each one is recorded, and
// a board that is absent (or a result forced in the chassis file) fails it.
#include "xds_chassis.h"

#include <cstring>

namespace {

using xdssim::Record;

// The forced result, else 0 for a present board.
int Result(std::uint8_t board, const char* call) {
  // An absent board fails before the forced results are looked at, so XDS_ERR_NO_BOARD wins over
  // any result the chassis file sets for that board.
  if (!xdssim::Present(board)) return XDS_ERR_NO_BOARD;
  return xdssim::ForcedResult(board, call);
}

// The common path of calls that only need a log line and a result. 'rest' goes straight after the
// board number, so it must bring its own leading separator: board 1 with ", 5" is logged as
// "xds_ct_rls(1, 5)=0".
int Simple(const char* call, std::uint8_t board, const std::string& rest = {}) {
  return Record(call, std::to_string(board) + rest, Result(board, call));
}

// Every value gets a leading ", " so that the list can follow the board number: {3, 7} gives ", 3,
// 7" and an empty list gives nothing. The int list makes 8-bit arguments appear as numbers, not as
// characters.
std::string Args(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += ", " + std::to_string(v);
  return out;
}

// Queues the board's own system message. The value-initialised XDS_MSG leaves the fields not set
// here at zero.
void Acknowledge(std::uint8_t board, std::int8_t sub) {
  XDS_MSG msg{};
  msg.board_number = board;
  msg.msg_type = XDS_MT_SYSTEM;
  msg.msg_sub = sub;
  xdssim::Queue(msg);
}

}  // namespace

extern "C" {

// Fills *id only when the call succeeds; on a failure the caller's structure is left as it was.
// The output pointer does not appear in the log line, which carries the board number alone.
int xds_id(std::uint8_t board, XDS_ID* id) {
  int r = Result(board, "xds_id");
  if (r == 0) {
    *id = XDS_ID{};
    id->board = board;
    // The structure was zeroed just before and the copy stops one byte short, so the version stays
    // terminated; a longer text is cut.
    std::strncpy(id->version, xdssim::Version(board).c_str(), sizeof id->version - 1);
  }
  return Record("xds_id", std::to_string(board), r);
}

int xds_id_ext(std::uint8_t board, XDS_ID_EXT* id) {
  int r = Result(board, "xds_id_ext");
  if (r == 0) {
    *id = XDS_ID_EXT{};
    id->board = board;
    id->scbus_base = xdssim::ScBusBase(board);
    id->scbus_count = xdssim::ScBusCount(board);
  }
  return Record("xds_id_ext", std::to_string(board), r);
}

// The acknowledgement is queued only after a call that succeeded, and after it was recorded. A
// forced failure therefore logs the call but leaves no message for xds_msg_receive.
int xds_msg_on(std::uint8_t board) {
  int r = Simple("xds_msg_on", board);
  if (r == 0) Acknowledge(board, XDS_MS_INTERRUPT_ON);
  return r;
}

int xds_msg_off(std::uint8_t board) { return Simple("xds_msg_off", board); }

int xds_reset_all(std::uint8_t board) {
  int r = Simple("xds_reset_all", board);
  if (r == 0) Acknowledge(board, XDS_MS_RESET_ALL);
  return r;
}

int xds_set_ctbus_rate(std::uint8_t board, std::int8_t r1, std::int8_t r2, std::int8_t r3, std::int8_t r4) {
  return Simple("xds_set_ctbus_rate", board, Args({r1, r2, r3, r4}));
}

int xds_set_ct_clock_mode(std::uint8_t board, std::uint8_t mode, std::uint8_t sub, std::uint8_t a1, std::uint8_t a2,
                          std::uint8_t a3) {
  return Simple("xds_set_ct_clock_mode", board, Args({mode, sub, a1, a2, a3}));
}

// Character arguments are logged in single quotes, as in "xds_set_encoding(0, 'A')=0", so they can
// be told from numbers.
int xds_set_encoding(std::uint8_t board, char encoding) {
  return Simple("xds_set_encoding", board, std::string(", '") + encoding + "'");
}

int xds_set_h100_termination(std::uint8_t board, char t1, char t2) {
  return Simple("xds_set_h100_termination", board, std::string(", '") + t1 + "', '" + t2 + "'");
}

int xds_mc3_ring_mode(std::uint8_t board, std::uint8_t mode) { return Simple("xds_mc3_ring_mode", board, Args({mode})); }

// The text is logged in double quotes; a null pointer is logged like an empty text.
int xds_msg_send(std::uint8_t board, const char* text) {
  return Simple("xds_msg_send", board, std::string(", \"") + (text ? text : "") + "\"");
}

// Takes from one queue for the whole chassis; board_number in the message tells whose it is. It
// uses neither Result nor Record, so an empty queue is the one failure decided here.
int xds_msg_receive(XDS_MSG* msg) { return xdssim::Next(msg) ? 0 : XDS_ERR_NO_MESSAGE; }

int xds_ct_listen(std::uint8_t board, std::int16_t h100_xmt, std::int16_t mc3_rcv) {
  return Simple("xds_ct_listen", board, Args({h100_xmt, mc3_rcv}));
}

int xds_mc3_connect(std::uint8_t board, std::int16_t h100_xmt, std::int16_t h100_rcv, std::int16_t mc3_xmt,
                    std::int16_t mc3_rcv) {
  return Simple("xds_mc3_connect", board, Args({h100_xmt, h100_rcv, mc3_xmt, mc3_rcv}));
}

int xds_ct_pattern(std::uint8_t board, std::int16_t timeslot, std::uint8_t pattern) {
  return Simple("xds_ct_pattern", board, Args({timeslot, pattern}));
}

int xds_mc3_pattern(std::uint8_t board, std::int16_t timeslot, std::uint8_t pattern) {
  return Simple("xds_mc3_pattern", board, Args({timeslot, pattern}));
}

int xds_mc3_listen(std::uint8_t board, std::int16_t mc3_xmt, std::int16_t h100_rcv) {
  return Simple("xds_mc3_listen", board, Args({mc3_xmt, h100_rcv}));
}

int xds_ct_rls(std::uint8_t board, std::int16_t timeslot) { return Simple("xds_ct_rls", board, Args({timeslot})); }

int xds_mc3_rls(std::uint8_t board, std::int16_t timeslot) { return Simple("xds_mc3_rls", board, Args({timeslot})); }

}  // extern "C"
