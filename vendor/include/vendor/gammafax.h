// The GammaFax library: fax channel control, driver access, the channel
// status, the fax queue files and the SC-bus time slots.
#pragma once
#include <cstdint>

#include "vendor/scbus.h"
#include "vendor/voice.h"

extern "C" {

// Remote request codes of gfdRemoteRequest.
constexpr int GFDLISTEN = 28100;
constexpr int GFDUNLISTEN = 28101;
constexpr int GFDGETTIMESLOT = 28102;
constexpr int GFDSCENTER = 28103;
constexpr int GFDSCEXIT = 28104;

// Board event types.
constexpr int GRT_CALL_TERM = 20;
constexpr int GRT_RECV_DIS = 22;
constexpr int GRT_RECV_DCS = 23;
constexpr int GRT_INFO_EXCHANGE = 24;
constexpr int GRT_PAGE_BREAK = 25;
constexpr int GRT_CALL_PENDING = 26;
constexpr int GRT_DIAL = 27;

// A board event and its data block.
struct GRT_EVENT {
  // Tells how pData is to be read: with GRT_INFO_EXCHANGE, for example, the event goes to
  // grtProcessInfoEvent, which fills a GRT_INFO_DATA.
  int event_type;
  int chan;
  // The length of the block at pData. Check it before reading the block as a fixed record, such as
  // the 248 bytes of GRT_INFO_DATA.
  int num_bytes;
  void* pData;
};

struct GRT_RESPONSE {
  int response_type;
  char data[2052];
};

#pragma pack(push, 1)
// The information exchanged at call set-up.
struct GRT_INFO_DATA {
  char rcsid[22];
  char nsf[226];
};

// A fax queue record, as the queue files hold it.
struct GFQRECORD {
  uint32_t prev;
  uint32_t curr;
  uint32_t next;
  int16_t list_type;
  uint16_t record_control;
  char user_id[32];
  uint32_t time;
  int16_t priority_level;
  int16_t message_type;
  int16_t operation;
  int16_t control;
  int32_t security;
  int16_t notify;
  // Lies at offset 66, which is not a multiple of four. Without the packing the compiler would
  // move it to 68 and no later field would match the files.
  uint32_t retry_end_time;
  int16_t retry_strategy;
  int16_t retry_counter;
  int16_t retry_delay;
  char phone_no[32];
  int16_t rate;
  char modem_id[32];
  int16_t protocol;
  char csid[20];
  // Must not exceed the 32 bytes of nsf_field.
  uint16_t nsf_length;
  uint8_t nsf_field[32];
  char header[40];
  uint16_t transmit_control;
  int16_t number_calls;
  int16_t cd_timeout;
  char fn_send[64];
  int16_t source_type;
  char fn_cover[64];
  char fn_received[64];
  int16_t received_filetype;
  uint32_t submission_time;
  int16_t submission_retries;
  uint32_t completed_time;
  int16_t completed_retries;
  char received_csid[20];
  // The received field holds only 24 bytes against 32 in nsf_field, so a copy between the two has
  // to be limited to the smaller size.
  uint16_t received_nsf_length;
  uint8_t received_nsf[24];
  int16_t items_sent;
  int16_t items_received;
  int16_t duration;
  int16_t message_speed;
  uint16_t signal_strength;
  uint16_t signal_quality;
  uint16_t line_noise;
  int16_t status;
  uint8_t rfu[2];
};
#pragma pack(pop)
// The fields end at offset 514 and the two rfu bytes complete 516. A changed field size would
// misplace each record after the first in a queue file, so it stops the build here.
static_assert(sizeof(GFQRECORD) == 516, "the queue files' record size");
static_assert(sizeof(GRT_INFO_DATA) == 248, "the information block's size");

// The channel status file: its header and one record per channel.
struct cp_status_header_s {
  int32_t version;
  int32_t num_channels;
  int32_t rfu;
};

struct cp_record_s {
  // A record takes 4 + 272 = 276 bytes and the header 12. Both are multiples of four, so they need
  // no packing to keep their layout.
  int32_t chan;
  char status[272];
};

int grtRespond(GRT_EVENT* event, GRT_RESPONSE* response);
int grtSubmitFax(int chan, GFQRECORD* record);
// Takes the event that grtGetEvent filled in, as the other respond functions do, so keep that
// GRT_EVENT unchanged until the response has been given.
int grtRespondEndCall(GRT_EVENT* event);
int grtRespondContinue(GRT_EVENT* event);
int grtRespondQueueRec(GRT_EVENT* event, GFQRECORD* record);
int grtProcessCallTermEvent(GRT_EVENT* event, GFQRECORD* record);
int grtProcessInfoEvent(GRT_EVENT* event, GRT_INFO_DATA* info);
int grtProcessRecvDISEvent(GRT_EVENT* event, unsigned char* data);
int grtProcessRecvDCSEvent(GRT_EVENT* event, unsigned char* data);
int grtProcessDialEvent(GRT_EVENT* event, char* dial_string);
// The pipe functions return unsigned values, so a test for < 0 can never be true. Handles and byte
// counts come back through the pointer arguments, apart from the result.
unsigned int gfdReclaimNmPipe(char* pipename);
unsigned int gfdMakeNmPipe(char* filename, int* handle);
unsigned int gfdConnectNmPipe(int handle);
unsigned int gfdDisConnectNmPipe(int handle);
unsigned int gfdRead(int handle, char* buffer, int count, int* bytesread);
unsigned int gfdClose(int handle);
int gfdQueryStatus(int chan);
// Asks the fax driver to act for this process; 0 on success, the request's
// answer (a transmit slot for GFDGETTIMESLOT) in *res.
int gfdRemoteRequest(int unit, int dev, int request, int value1, int value2, char* buffer, int size, int* res);
unsigned int gfdCallNmPipe(char* filename, char* outbuf, int outlen, char* inbuf, int inlen, int* bytesread, unsigned long timeout);
unsigned int gfdTransactNmPipe(int handle, char* outbuf, int outlen, char* inbuf, int inlen, int* bytesread);
unsigned int gfdOpen(char* filename, int* handle);
unsigned int gfdWrite(int handle, char* buffer, int count, int* byteswrite);
void gfqClearRec(GFQRECORD* record);
int gfqInsertOne(char* gfqFileName, GFQRECORD* record, int list);
int gfqInsertPlist(char* qfile, GFQRECORD* record, int list, char* phonelist);
int gfqPurgeAll(char* gfqFileName, GFQRECORD* record, int list, char* user);
int gfqPurgeOne(char* gfqFileName, GFQRECORD* record);
int gfqSubmit(char* gfqFileName, GFQRECORD* record);
int gfqSubmitPlist(char* gfqFileName, GFQRECORD* record, char* phonelist);
// Starts a search that gfqFindNext carries on. The flags are passed only here, while the list and
// user are given again with each further call.
int gfqFindFirst(char* gfqFileName, GFQRECORD* record, short list, short flags, char* User);
int gfqFindNext(char* gfqFileName, GFQRECORD* record, short list, char* User);
int gfqDeleteHandle(char* qfile, int handle, int rfu);
int gfqRewriteOne(char* qfile, GFQRECORD* record);
int gfqPostOne(unsigned char* qfile, GFQRECORD* record, int list);
int gl_getctinfo(int dev, CT_DEVINFO* ct_devinfop);
// 0 on success.
int gl_getxmitslot(int dev, SC_TSINFO* slots);
// Takes the slot that another device transmits on, as its get-transmit-slot function reports it. A
// two-way connection needs a listen on each side, each with the other's slot.
int gl_listen(int dev, SC_TSINFO* slots);
int gl_unlisten(int dev);
int gl_scenter();
int gl_scexit();
int gfdReadStatusFileHeader(int handle, cp_status_header_s* header);
// Gives the handle that the header and record readers take. gfdReadStatusFile and gfdReadStatusMem
// work from the unit number instead and need no open file.
int gfdOpenStatusFile(int unit, int mode);
int gfdReadStatusFileRecord(int handle, cp_record_s* record, int chan);
int gfdGetFileNumChannel(int handle);
int gfdReadStatusFile(cp_record_s* record, int unit, int chan);
int gfdGetMemNumChannel(int unit);
int gfdReadStatusMem(cp_record_s* record, int unit, int chan);
int grtInit(int unit, int first, int count);
int grtStop(int unit, int chan);
// Fills the GRT_EVENT that the grtProcess and grtRespond functions then take, so it comes first in
// each round of event handling.
int grtGetEvent(int unit, int timeout, GRT_EVENT* event);
}
