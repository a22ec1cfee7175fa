// The driver adapter's voice-channel functions: each takes a script's line
// (global voice channel) number, finds the channel's handle, calls the voice
// library, translates a failure into an R4 error number and writes its trace
// line. Result 0, an R4 error number, or kRawCode plus an untranslated code;
// 9 when the line has no open channel.
#pragma once
#include <cstdint>

#include "rwb.h"
#include "vendor/voice.h"

constexpr int kDuNoChannel = 9, kDuBadArgument = 12, kDuBadParameter = 14, kDuToneError = 39;
// Status-block function codes (byte 2), as sc_statname names them.
enum CsbFunction : std::uint8_t {
  kCsbIdle = 0,
  kCsbRecord = 1,
  kCsbPlay = 2,
  kCsbGetDig = 3,
  kCsbOffhook = 4,
  kCsbDial = 5,
  kCsbOnhook = 6,
  kCsbCall = 7,
  kCsbUpdate = 8,
  kCsbWink = 9,
  kCsbTone = 10,
};

// Channel calls.
int du_sethook(unsigned line, int state);  // 0 off-hook, 1 on-hook
int du_dial(unsigned line, const char* digits);
int du_callp(unsigned line, const char* digits);
int du_clrdtmf(unsigned line);
int du_wink(unsigned line);
int du_setcst(unsigned line, unsigned mask, unsigned rings);
int du_setdmask(unsigned line, unsigned mask, unsigned flags);
int du_setiparm(unsigned line, unsigned parm, unsigned value);
int du_getcstat(unsigned line, std::uint8_t* out);  // 32 bytes
int du_mf_deton(unsigned line);
int du_mf_detoff(unsigned line);
int du_mf_setchprm(int line, unsigned parm, long* value);
int du_sb_route(unsigned line, int mode);
int du_sb_rtrcvxmt(unsigned line, int rx, int tx);
int du_getver(unsigned long* version, unsigned long* field);
// Tones on a channel and tone templates.
int du_dl_addtone(unsigned line, unsigned digit, unsigned typed);
int du_dl_deltones(unsigned line);
int du_dl_distone(unsigned line, unsigned tone, unsigned mask);
int du_dl_enbtone(unsigned line, unsigned tone, unsigned mask);
int du_dl_initcallp(unsigned line);
int du_dl_blddt(unsigned id, unsigned f1, unsigned d1, unsigned f2, unsigned d2, unsigned mode);
int du_dl_bldst(unsigned id, unsigned f1, unsigned d1, unsigned mode);
int du_dl_blddtcad(unsigned id, unsigned f1, unsigned d1, unsigned f2, unsigned d2, unsigned on, unsigned ond,
                   unsigned off, unsigned offd, unsigned rep);
int du_dl_bldstcad(unsigned id, unsigned f1, unsigned d1, unsigned on, unsigned ond, unsigned off, unsigned offd,
                   unsigned rep);
int du_dl_chgdur(unsigned id, unsigned on, unsigned ond, unsigned off, unsigned offd);
int du_dl_chgfreq(int id, int f1, int d1, int f2, int d2);
int du_dl_chgrepcnt(int id, int count);
// Call progress and caller identification: the script's 128-byte parameter
// block, its 28-byte result block.
int du_setcparm(unsigned line, const std::uint8_t* cpb);
int du_getcar(unsigned line, std::uint8_t* car);
int du_dl_gtextcallid(unsigned line, int info, unsigned char* buffer);
// Speed and volume: a 21-byte table, 20 conditions of 6 bytes.
int du_dl_setsvmt(unsigned line, unsigned table, const void* svmt, unsigned reset);
int du_dl_setsvcond(unsigned line, const std::uint8_t* conditions);
int du_dl_adjsv(unsigned line, unsigned table, unsigned action, int size);
int du_dl_getcursv(unsigned line, int* speed, int* volume);
int du_dl_clrsvcond(unsigned line);

// Operations with a read/write block (asynchronous; the line's completion ends them).
int duInitDvTpt(const Rwb& rwb, DV_TPT* table, int n);
int du_xplayf(unsigned line, unsigned flags, const Rwb& rwb);
int PlayWave(unsigned line, const Rwb& rwb);
int du_recfile(unsigned line, const Rwb& rwb, unsigned flags);
int RecWave(unsigned line, const Rwb& rwb, unsigned flags);
int du_recm(unsigned line, const Rwb& rwb, unsigned flags, SC_TSINFO* slots);
int du_getdtmfs(unsigned line, const Rwb& rwb, bool typed);
int du_dl_playtone(unsigned line, const Rwb& rwb);

// SC bus: device types 1 voice channel, 2 analog front end, 3 digital time
// slot, 4 fax channel, 5 MSI station, 257 echo-cancellation reference.
constexpr int kBusEcr = 257;
int du_getxmitslot(int type, int device, SC_TSINFO* ts);
int du_listen(int type, int device, SC_TSINFO* ts);
int du_unlisten(int type, int device);
int du_sc_route(int a, int typeA, int b, int typeB, int mode);
int du_sc_unroute(int a, int typeA, int b, int typeB, int mode);
int du_dx_board_type(int board);
