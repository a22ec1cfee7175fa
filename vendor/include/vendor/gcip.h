// The IP side of the GlobalCall library: set and parameter ids of the IP
// parameter blocks, the records that travel in them, and the start data of
// the IP call-control library.
#pragma once
#include <cstdint>

extern "C" {

// Set ids of the IP parameter blocks.
constexpr uint16_t IPSET_CAPABILITY = 0x1004;
constexpr uint16_t IPSET_MSG_Q931 = 0x3003;
constexpr uint16_t IPSET_VENDORINFO = 0x3006;
constexpr uint16_t IPSET_NONSTANDARDDATA = 0x3007;
constexpr uint16_t IPSET_H245_USERINPUT = 0x300A;
constexpr uint16_t IPSET_CALLINFO = 0x300C;
constexpr uint16_t IPSET_REG_INFO = 0x3016;
constexpr uint16_t IPSET_PROTOCOL = 0x3018;
constexpr uint16_t IPSET_CONFIG = 0x3019;
constexpr uint16_t IPSET_T38 = 0x301C;
constexpr uint16_t IPSET_MIME = 0x301E;

// Parameters of a service response: which protocol answers, and the
// registration's status and service id.
constexpr uint16_t IPPARM_PROTOCOL_BITMASK = 1;
constexpr uint16_t IPPARM_REG_STATUS = 4;
constexpr uint16_t IPPARM_REG_SERVICEID = 6;
constexpr unsigned char IP_PROTOCOL_WITH_SERVICEID = 1;
constexpr unsigned char IP_PROTOCOL_OTHER = 2;

// The extension ids of the trunk's IP requests.
constexpr unsigned char IPEXTID_SENDMSG = 1;
constexpr unsigned char IPEXTID_GETINFO = 2;

#pragma pack(push, 1)
// Set 0x1004, parameter 2.
struct IP_CAPABILITY {
  int32_t capability, type, direction, payload_type, frames_per_pkt;
  uint16_t VAD;
  uint8_t rest[16];
};
static_assert(sizeof(IP_CAPABILITY) == 38);

// Set 0x300C, parameter 5: the local and the remote half of an RTCP report.
struct IP_RTCP_HALF {
  uint32_t TimeStamp, TxPackets, TxOctets, SendIndication, FractionLost, CumulativeLost, SequenceNumber;
};
struct IP_RTCPINFO {
  IP_RTCP_HALF local, remote;
};
static_assert(sizeof(IP_RTCPINFO) == 56);

// Set 0x3006, parameter 1.
struct IP_H221NONSTANDARD {
  int32_t country_code, extension, manufacturer_code;
};
static_assert(sizeof(IP_H221NONSTANDARD) == 12);

// Set 0x3016, parameter 3.
struct IP_REGISTER_ADDRESS {
  char reg_client[128];
  char reg_server[64];
  int32_t time_to_live, max_hops;
};
static_assert(sizeof(IP_REGISTER_ADDRESS) == 200);

// Set 0x301C: the media device and the fax mode of a T.38 switch.
struct IP_T38_SWITCH {
  uint16_t version;
  int32_t media_handle, mode, enable;
};
static_assert(sizeof(IP_T38_SWITCH) == 14);
#pragma pack(pop)

// Set 0x3019, parameter 5 or 6: the texts go by address.
struct IP_AUTHENTICATION {
  uint32_t header;  // 0x05000100
  const char* realm;
  const char* identity;
  const char* user_name;
  const char* password;
};
constexpr uint32_t IP_AUTHENTICATION_HEADER = 0x05000100;

// One virtual board of the IP call-control library: 118 bytes that the
// library reads at the offsets below.
constexpr int IP_VIRTBOARD_SIZE = 118;
constexpr int IPVB_TOTAL_MAX_CALLS = 2;
constexpr int IPVB_H323_MAX_CALLS = 6;
constexpr int IPVB_SIP_MAX_CALLS = 10;
constexpr int IPVB_SIP_MSGINFO_MASK = 41;
constexpr int IPVB_SUP_SERV_MASK = 45;
constexpr int IPVB_H323_MSGINFO_MASK = 49;

// The start data of the IP call-control library ("GC_H3R_LIB").
struct IPCCLIB_START_DATA {
  uint16_t version;  // 0x0201
  char delimiter;    // ','
  uint8_t num_boards;
  unsigned char* board_list;  // num_boards records of IP_VIRTBOARD_SIZE bytes
  int32_t max_parm_data_size;
  int32_t rfu;
};
constexpr uint16_t IPCCLIB_START_VERSION = 0x0201;
constexpr int IPCCLIB_MAX_BOARDS = 8;
}
