// The device-management library: connections between devices.
#pragma once

extern "C" {

// Connection types of dev_Connect.
constexpr int DM_FULLDUP = 1;
constexpr int DM_HALFDUP = 2;

constexpr int DEV_ERRMSG_SIZE = 80;

struct DEV_ERRINFO {
  int ErrValue;
  int SubErrValue;
  char ErrMsg[DEV_ERRMSG_SIZE];
};

// Events.
constexpr long DMEV_CONNECT = 0x9E01;
// Failure has a number of its own, one above the success event, instead of a flag bit as in the
// conferencing library. A handler must therefore list both values for each request.
constexpr long DMEV_CONNECT_FAIL = 0x9E02;
constexpr long DMEV_DISCONNECT = 0x9E03;
constexpr long DMEV_DISCONNECT_FAIL = 0x9E04;
constexpr long DMEV_RESERVATION_INFO = 0x9E09;
constexpr long DMEV_RESERVATION_INFO_FAIL = 0x9E0A;

int dev_Connect(int srcdev, int dstdev, int conntype, unsigned short mode);
int dev_Disconnect(int dev, unsigned short mode);
int dev_ErrorInfo(DEV_ERRINFO* errinfop);
}
