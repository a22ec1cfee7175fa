// The multi-chassis switching boards' command library ("XdsLibSc"): its
// records and calls as the routing service uses them. Every call returns 0
// on success and a library error otherwise; boards are numbered 0 to 30 and
// passed as one byte.
#pragma once
#include <cstdint>

extern "C" {

// Identification: the board's version text from byte 6.
struct XDS_ID {
  std::uint8_t board;
  std::uint8_t model;
  std::uint8_t reserved[4];
  char version[14];
};
static_assert(sizeof(XDS_ID) == 20);

// Extended identification: the SC bus time slots the board uses.
struct XDS_ID_EXT {
  std::uint8_t board;
  std::uint8_t model;
  std::uint8_t reserved[10];
  std::int32_t scbus_count;   // byte 12
  std::int32_t scbus_base;    // byte 16
  std::int32_t options;
};
static_assert(sizeof(XDS_ID_EXT) == 24);

// One unsolicited message of a board.
constexpr int kXdsMsgText = 80;
struct XDS_MSG {
  std::uint8_t board_number;
  std::int8_t msg_type;
  std::int8_t msg_sub;
  std::int32_t port_number;
  std::int32_t timeslot;
  std::uint8_t argument;
  char msg_str[kXdsMsgText];
};

// Message types and sub-types the service acts on.
constexpr std::int8_t XDS_MT_SYSTEM = 2, XDS_MS_RESET_ALL = 1, XDS_MS_INTERRUPT_ON = 2;
constexpr std::int8_t XDS_MT_H100 = 10, XDS_MS_MC3_RING_FAILURE = 2, XDS_MS_MC3_RING_RECOVERY = 3;

// Results other than 0.
constexpr int XDS_ERR_NO_BOARD = 1, XDS_ERR_NO_MESSAGE = 2, XDS_ERR_ARGUMENT = 3;

// The calls, once: name, result and parameter list. Both the library and
// the code that binds it by name read this list.
#define XDS_CALLS(X)                                                                                        \
  X(xds_id, (std::uint8_t board, XDS_ID * id))                                                             \
  X(xds_id_ext, (std::uint8_t board, XDS_ID_EXT * id))                                                     \
  X(xds_msg_on, (std::uint8_t board))                                                                      \
  X(xds_msg_off, (std::uint8_t board))                                                                     \
  X(xds_reset_all, (std::uint8_t board))                                                                   \
  X(xds_set_ctbus_rate, (std::uint8_t board, std::int8_t r1, std::int8_t r2, std::int8_t r3, std::int8_t r4)) \
  X(xds_set_ct_clock_mode, (std::uint8_t board, std::uint8_t mode, std::uint8_t sub_mode, std::uint8_t arg1,  \
                            std::uint8_t arg2, std::uint8_t arg3))                                          \
  X(xds_set_encoding, (std::uint8_t board, char encoding))                                                 \
  X(xds_set_h100_termination, (std::uint8_t board, char term1, char term2))                                \
  X(xds_mc3_ring_mode, (std::uint8_t board, std::uint8_t mode))                                            \
  X(xds_msg_send, (std::uint8_t board, const char* text))                                                  \
  X(xds_msg_receive, (XDS_MSG * msg))                                                                      \
  X(xds_ct_listen, (std::uint8_t board, std::int16_t h100_xmt, std::int16_t mc3_rcv))                      \
  X(xds_mc3_connect, (std::uint8_t board, std::int16_t h100_xmt, std::int16_t h100_rcv, std::int16_t mc3_xmt, \
                      std::int16_t mc3_rcv))                                                                \
  X(xds_ct_pattern, (std::uint8_t board, std::int16_t timeslot, std::uint8_t pattern))                     \
  X(xds_mc3_pattern, (std::uint8_t board, std::int16_t timeslot, std::uint8_t pattern))                    \
  X(xds_mc3_listen, (std::uint8_t board, std::int16_t mc3_xmt, std::int16_t h100_rcv))                     \
  X(xds_ct_rls, (std::uint8_t board, std::int16_t timeslot))                                               \
  X(xds_mc3_rls, (std::uint8_t board, std::int16_t timeslot))

#define XDS_DECLARE(name, params) int name params;
XDS_CALLS(XDS_DECLARE)
#undef XDS_DECLARE

}  // extern "C"

// The library's name for the module map.
constexpr char kXdsLibraryName[] = "XdsLibSc.dll";
