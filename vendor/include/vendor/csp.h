// The continuous speech processing library: echo-cancelled recording and
// streaming of a voice channel.
#pragma once

#include "vendor/voice.h"

extern "C" {

// Receives each block of a stream; returns the count of bytes taken.
typedef int (*EC_STREAM_CB)(int chdev, char* buffer, unsigned int length);

int ec_getxmitslot(int chdev, SC_TSINFO* sc_tsinfop);
int ec_getparm(int chdev, unsigned long parmNo, void* lpValue);
int ec_reciottdata(int chdev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode);
int ec_setparm(int chdev, unsigned long parmNo, void* lpValue);
int ec_stopch(int chdev, unsigned long type, unsigned short mode);
int ec_stream(int chdev, DV_TPT* tptp, DX_XPB* xpbp, EC_STREAM_CB callback, unsigned short mode);
}
