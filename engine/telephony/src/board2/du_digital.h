// The driver adapter's digital operations: T1/E1 boards and their time
// slots, MSI station boards and DCB conference boards. Each looks the device
// up in the board tables, calls one library function, translates a failure,
// traces and returns 0 or the R4 error number. Engine thread only.
#pragma once
#include <cstdint>
#include <string>

#include "board_tables.h"
#include "vendor/dcb.h"

constexpr int kDuNoSlot = 167, kDuNoBoard = 168, kDuDtiSystem = 11, kDuNoDcbDig = 142, kDuNoDcbKey = 192,
              kDuNoDigits = 177, kDuAlreadyWaiting = 10, kDuCadenceFailed = 172;

// Board 'board' (from 1), or none; time slot 'slot' (from 1) of it, or none.
DtiBoard* duGetDtiBrdPtr(int board);
int* duGetDtiSlotPtr(int board, int slot);

int du_dm_route(unsigned board, int a, int b, int c);
int du_chgglobal(unsigned board, unsigned parameter, unsigned value);
int du_chgidle(unsigned board, unsigned slot, unsigned state);
int du_clrmsgmsk(unsigned board, unsigned slot, unsigned mask);
int du_setmsgmsk(unsigned board, unsigned slot, unsigned mask);
int du_clrsignal(unsigned board, unsigned slot, unsigned bits);
int du_setsignal(unsigned board, unsigned slot, unsigned bits);
int du_setclrsb(unsigned board, unsigned slot, unsigned bits);
int du_dtmtask(unsigned board, unsigned slot, unsigned function);
// One R4 signalling byte per time slot of the board into 'out'.
int du_getbdsg(unsigned board, std::uint8_t* out);
int du_setalrm(unsigned board, unsigned mode);
int du_xmitalrm(unsigned board, unsigned alarm, unsigned on);
int du_testtone(unsigned board, unsigned slot, unsigned on);
int du_xmittype(unsigned board, unsigned slot, unsigned source);
int du_xmitwink(unsigned board, unsigned slot);
int du_dt_dial(unsigned board, unsigned slot, const char16_t* digits);

int du_dti_board_count();
int du_dti_board_slots(int board);
int du_dti_board_type(int board);
int du_dti_board_slot_count(int board);
int du_dti_slot_handle(int board, int slot);
int du_dti_board_handle(int board);

// MSI: a packed station carries the board in bits 8-15, the station in 0-7.
int du_ms_setparm(unsigned board, unsigned station, unsigned parameter, void* value);
int du_ms_setbrdparm(unsigned board, unsigned parameter, void* value);
int du_enablech(unsigned board, unsigned station, unsigned other);
int du_disablech(unsigned board, unsigned station);
int du_lrms_estconf(unsigned board, MS_CDT* parties, int count, int attributes, int* confId);
int du_lrms_estxtdcon(unsigned board, MS_CDT* record, int* connection);
int du_ms_chgextder(unsigned board, unsigned connection, MS_CDT* record);
int du_ms_addtoconf(unsigned board, unsigned conf, MS_CDT* party);
int du_ms_remfromconf(unsigned board, unsigned conf, MS_CDT* party);
int du_ms_monconf(int board, int conf, long* slot);
int du_ms_unmonconf(unsigned board, unsigned conf);
int du_ms_delconf(unsigned board, unsigned conf);
int du_ms_delxtdcon(unsigned board, unsigned connection);
int du_ms_genziptone(unsigned board, unsigned station);
int du_ms_genring(unsigned packed, unsigned rings);
int du_ms_genringex(unsigned packed, unsigned rings, unsigned cadence);
int du_ms_setvol(unsigned packed, int type, int steps);
int du_ms_clrevtmsk(int board, int station, unsigned mask);
int du_ms_setevtmsk(int board, int station, unsigned mask);
int du_ms_stopmt(unsigned packed, int function);
// 1 off hook, 0 on hook, -1 anything else (a missing station too).
int du_ms_hookstate(unsigned board, unsigned station);

// DCB: a resource is the board in bits 0-7 and its DSP in bits 8-15.
int du_lrdcb_estconf(int id, MS_CDT* parties, int count, int attributes, int* confId);
int du_dcb_addtoconf(int id, int conf, MS_CDT* party);
int du_dcb_remfromconf(int id, int conf, MS_CDT* party);
int du_dcb_monconf(int id, int conf, long* slot);
int du_dcb_unmonconf(unsigned id, unsigned conf);
int du_dcb_delconf(unsigned id, unsigned conf);
int du_dcb_getcde(int id, int conf, MS_CDT* party);
int du_dcb_setcde(int id, int conf, MS_CDT* party);
int du_dcb_dsprescount(int id, int* count);
// The talker count reaches 'count' only when the call succeeded.
int du_lrdcb_gettalkers(int id, int conf, std::uint16_t* count, MS_CDT* list);
int du_dcb_setdigitmsk(int id, int conf, unsigned mask, int action);
int du_dcb_setbrdparm(int board, int parameter, void* value);

// The conference parties that collect digits (key: the party's transmit slot).
int du_dcbdig_find(int key);
void dcb_watch_party(int board, int key, int value);
void dcb_unwatch_party(int board, int value);
int dcb_wait_digits(int key);
int dcb_get_digits(int key, std::u16string* out);
int dcb_clear_digits(int key);
bool dcb_clear_wait(const TaskContext* t);
// A task sleeping in a conference digit wait resumes with 'result'.
void dcb_resume_party(long result, TaskContext* t);
// Digits of the party with transmit slot 'slot' in conference 'conf'
// arrive: they are kept, and a task waiting for them resumes with "0".
void dcb_add_digits(int slot, int conf, const char* digits);
