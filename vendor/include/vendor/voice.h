// The voice library: channel records, constants, events and functions of the
// voice (dx_), channel attribute (ATDX_), analog front-end (ag_, ai_) and R2
// (r2_) families. Record fields follow the order the trace dumps print them;
// pointers have this machine's width. One declaration per function and line:
// the wrapper generator reads the prototypes from here.
#pragma once
#include <cstdint>

#include "vendor/scbus.h"
#include "vendor/srl.h"

extern "C" {

// Transfer table entries: kinds and marks of io_type.
constexpr uint16_t IO_DEV = 0x00;
constexpr uint16_t IO_CONT = 0x01;
constexpr uint16_t IO_LINK = 0x02;
constexpr uint16_t IO_EOT = 0x04;
constexpr uint16_t IO_MEM = 0x08;
constexpr uint16_t IO_UIO = 0x10;

struct DX_IOTT {
  uint16_t io_type;
  DX_IOTT* io_prevp;
  DX_IOTT* io_nextp;
  int io_fhandle;
  int io_offset;
  int io_length;
  char* io_bufp;
};

// Termination conditions of DV_TPT.tp_termno.
constexpr uint16_t DX_MAXDTMF = 1;
constexpr uint16_t DX_MAXSIL = 2;
constexpr uint16_t DX_MAXNOSIL = 3;
constexpr uint16_t DX_LCOFF = 4;
constexpr uint16_t DX_IDDTIME = 5;
constexpr uint16_t DX_MAXTIME = 6;
constexpr uint16_t DX_DIGMASK = 7;
constexpr uint16_t DX_PMOFF = 8;
constexpr uint16_t DX_PMON = 9;
constexpr uint16_t DX_DIGTYPE = 11;
constexpr uint16_t DX_TONE = 12;
constexpr uint16_t DX_TONEOFF = 0;
constexpr uint16_t DX_TONEON = 1;

// A termination table entry; tables are arrays ended by an IO_EOT entry.
struct DV_TPT {
  uint16_t tp_type;
  uint16_t tp_termno;
  uint16_t tp_length;
  uint16_t tp_flags;
  uint16_t tp_data;
  uint16_t tp_rfu;
  DV_TPT* tp_nextp;
};

// Play and record format block.
constexpr uint16_t FILE_FORMAT_VOX = 1;
constexpr uint16_t FILE_FORMAT_WAVE = 2;
constexpr uint16_t FILE_FORMAT_NONE = 3;
constexpr uint16_t DATA_FORMAT_DIALOGIC_ADPCM = 0x1;
constexpr uint16_t DATA_FORMAT_ALAW = 0x3;
constexpr uint16_t DATA_FORMAT_G726 = 0x4;
constexpr uint16_t DATA_FORMAT_MULAW = 0x7;
constexpr uint16_t DATA_FORMAT_PCM = 0x8;
constexpr uint16_t DATA_FORMAT_G729A = 0x0C;
constexpr uint16_t DATA_FORMAT_GSM610_MICROSOFT = 0x0D;
constexpr uint16_t DATA_FORMAT_GSM610_ETSI = 0x0E;
constexpr uint16_t DATA_FORMAT_GSM610_TIPHON = 0x0F;
constexpr uint16_t DATA_FORMAT_TRUESPEECH = 0x10;
constexpr uint16_t DATA_FORMAT_G721 = 0x15;
constexpr uint16_t DATA_FORMAT_IMA_ADPCM = 0x19;
constexpr uint16_t DATA_FORMAT_FFT = 0xFF;
constexpr uint32_t DRT_6KHZ = 0x30;
constexpr uint32_t DRT_8KHZ = 0x40;
constexpr uint32_t DRT_11KHZ = 0x58;

struct DX_XPB {
  uint16_t wFileFormat;
  uint16_t wDataFormat;
  uint32_t nSamplesPerSec;
  uint16_t wBitsPerSample;
};

// Digit buffer: the digits, and 32 characters further on their types as
// characters ('0' + the DG_ value).
constexpr int DG_MAXDIGS = 31;
constexpr int DG_DTMF = 0;
constexpr int DG_LPD = 1;
constexpr int DG_APD = 2;
constexpr int DG_MF = 3;
constexpr int DG_USER1 = 5;
constexpr int DG_USER5 = 9;

struct DV_DIGIT {
  char dg_value[DG_MAXDIGS + 1];
  char dg_type[DG_MAXDIGS + 1];
};

// Call-progress parameters; the option values of ca_intflg and the PAMD modes.
constexpr uint16_t DX_OPTEN = 1;
constexpr uint16_t DX_OPTDIS = 2;
constexpr uint16_t DX_OPTNOCON = 3;
constexpr uint16_t DX_PVDENABLE = 4;
constexpr uint16_t DX_PVDOPTEN = 5;
constexpr uint16_t DX_PVDOPTNOCON = 6;
constexpr uint16_t DX_PAMDENABLE = 7;
constexpr uint16_t DX_PAMDOPTEN = 8;
constexpr uint8_t PAMD_FULL = 1;
constexpr uint8_t PAMD_QUICK = 2;
constexpr uint8_t PAMD_QUAL1TMP = 11;
constexpr uint8_t PAMD_QUAL2TMP = 12;

struct DX_CAP {
  uint16_t ca_nbrdna;
  uint16_t ca_stdely;
  uint16_t ca_cnosig;
  uint16_t ca_lcdly;
  uint16_t ca_lcdly1;
  uint16_t ca_hedge;
  uint16_t ca_cnosil;
  uint16_t ca_lo1tola;
  uint16_t ca_lo1tolb;
  uint16_t ca_lo2tola;
  uint16_t ca_lo2tolb;
  uint16_t ca_hi1tola;
  uint16_t ca_hi1tolb;
  uint16_t ca_lo1bmax;
  uint16_t ca_lo2bmax;
  uint16_t ca_hi1bmax;
  uint16_t ca_nsbusy;
  uint16_t ca_logltch;
  uint16_t ca_higltch;
  uint16_t ca_lo1rmax;
  uint16_t ca_lo2rmin;
  uint16_t ca_intflg;
  uint16_t ca_hisiz;
  uint16_t ca_alowmax;
  uint16_t ca_blowmax;
  uint16_t ca_nbrbeg;
  uint16_t ca_hi1ceil;
  uint16_t ca_lo1ceil;
  uint16_t ca_lowerfrq;
  uint16_t ca_upperfrq;
  uint16_t ca_timefrq;
  uint16_t ca_rejctfrq;
  uint16_t ca_maxansr;
  uint16_t ca_ansrdgl;
  uint16_t ca_mxtimefrq;
  uint16_t ca_lower2frq;
  uint16_t ca_upper2frq;
  uint16_t ca_time2frq;
  uint16_t ca_mxtime2frq;
  uint16_t ca_lower3frq;
  uint16_t ca_upper3frq;
  uint16_t ca_time3frq;
  uint16_t ca_mxtime3frq;
  uint16_t ca_dtn_pres;
  uint16_t ca_dtn_npres;
  uint16_t ca_dtn_deboff;
  uint16_t ca_pamd_failtime;
  uint16_t ca_pamd_minring;
  uint8_t ca_pamd_spdval;
  uint8_t ca_pamd_qtemp;
  uint16_t ca_noanswer;
  uint16_t ca_maxintering;
};

// Speed and volume: condition blocks and the adjustment table.
constexpr uint16_t SV_SPEEDTBL = 0x01;
constexpr uint16_t SV_VOLUMETBL = 0x02;
constexpr uint16_t SV_ABSPOS = 0x04;
constexpr uint16_t SV_RELCURPOS = 0x08;
constexpr uint16_t SV_TOGGLE = 0x10;
constexpr uint16_t SV_LEVEL = 0x20;
constexpr uint16_t SV_BEGINPLAY = 0x40;

struct DX_SVCB {
  uint16_t type;
  int16_t adjsize;
  char digit;
  uint8_t digtype;
};

struct DX_SVMT {
  char decrease[10];
  char origin;
  char increase[10];
};

// Tone templates.
struct TN_GEN {
  uint16_t tg_dflag;
  uint16_t tg_freq1;
  uint16_t tg_freq2;
  int16_t tg_ampl1;
  int16_t tg_ampl2;
  int16_t tg_dur;
};

struct TN_GENCAD {
  uint8_t cycles;
  uint8_t numsegs;
  uint16_t offtime[4];
  TN_GEN tone[4];
};

// Channel and board description.
constexpr uint8_t CT_DFD41D = 1;
constexpr uint8_t CT_DFD41E = 2;
constexpr uint8_t CT_DEVSPAN = 3;
constexpr uint8_t CT_DFMSI = 4;
constexpr uint8_t CT_DFDM3 = 5;
constexpr uint8_t CT_DFSCX = 6;
constexpr uint8_t CT_DFNETSTRUCTIP = 7;
constexpr uint8_t CT_DFHMPDM3 = 8;
constexpr uint8_t CT_DMNETWORK = 0;
constexpr uint8_t CT_DMRESOURCE = 1;
constexpr uint8_t CT_NTNONE = 0;
constexpr uint8_t CT_NTT1 = 1;
constexpr uint8_t CT_NTE1 = 2;
constexpr uint8_t CT_NTANALOG = 3;
constexpr uint8_t CT_NTMSI = 4;
constexpr uint8_t CT_NTIPT = 5;
constexpr uint8_t CT_NTTXZSWITCHABLE = 64;
constexpr uint8_t CT_NTHIZ = 128;
constexpr uint8_t CT_BMPEB = 0;
constexpr uint8_t CT_BMSCBUS = 1;
constexpr uint8_t CT_BMVIRTUAL = 5;
constexpr uint8_t CT_BMH100 = 6;
constexpr uint8_t CT_BMH110 = 7;
constexpr uint8_t CT_BEULAW = 0;
constexpr uint8_t CT_BEALAW = 1;
constexpr uint8_t CT_BELLAW = 2;
constexpr uint8_t CT_BEBYPASS = 3;
constexpr uint8_t CT_ISDN = 1;
constexpr uint8_t CT_CAS = 2;
constexpr uint8_t CT_R2MF = 3;
constexpr uint8_t CT_CLEAR = 4;

struct CT_DEVINFO {
  uint32_t ct_prodid;
  uint8_t ct_devfamily;
  uint8_t ct_devmode;
  uint8_t ct_nettype;
  uint8_t ct_busmode;
  uint8_t ct_busencoding;
  uint8_t ct_prottype;
  uint8_t ct_rfu[6];
};

// Feature bits: plays and records (ft_play, ft_record), tones, fax, front end, misc.
constexpr uint16_t FT_ADPCM = 0x0001;
constexpr uint16_t FT_PCM = 0x0002;
constexpr uint16_t FT_ALAW = 0x0004;
constexpr uint16_t FT_ULAW = 0x0008;
constexpr uint16_t FT_LINEAR = 0x0010;
constexpr uint16_t FT_DRT6KHZ = 0x0100;
constexpr uint16_t FT_DRT8KHZ = 0x0200;
constexpr uint16_t FT_DRT11KHZ = 0x0400;
constexpr uint16_t FT_GTDENABLED = 0x0001;
constexpr uint16_t FT_GTGENABLED = 0x0002;
constexpr uint16_t FT_CADENCE_TONE = 0x0004;
constexpr uint16_t FT_FAX = 0x0001;
constexpr uint16_t FT_ANALOG = 0x0001;
constexpr uint16_t FT_CALLP = 0x0001;

struct FEATURE_TABLE {
  uint16_t ft_play;
  uint16_t ft_record;
  uint16_t ft_tone;
  uint16_t ft_e2p_brd_cfg;
  uint16_t ft_fax;
  uint16_t ft_front_end;
  uint16_t ft_misc;
  uint16_t ft_send;
  uint16_t ft_receive;
  uint16_t ft_rfu[6];
};

// User I/O routines of a play or record from memory the caller serves.
typedef int (*DX_UIO_READ)(int fd, char* buffer, unsigned count);
typedef int (*DX_UIO_WRITE)(int fd, char* buffer, unsigned count);
typedef long (*DX_UIO_SEEK)(int fd, long offset, int whence);

struct DX_UIO {
  DX_UIO_READ u_read;
  DX_UIO_WRITE u_write;
  DX_UIO_SEEK u_seek;
};

// One event of the channel's event queue (dx_getevt).
struct DX_EBLK {
  uint16_t ev_event;
  uint16_t ev_data;
};

// Call-status event data: the transition and its detail.
struct DX_CST {
  uint16_t cst_event;
  uint16_t cst_data;
};

// Echo-cancellation listen parameters.
struct DX_ECRCT {
  uint32_t ct_length;
  uint32_t ct_nlpflag;
};

// File status as the voice library's file functions report it; times are
// seconds since 1970 in 64 bits.
struct DX_STAT {
  uint32_t st_dev;
  uint16_t st_ino;
  uint16_t st_mode;
  int16_t st_nlink;
  int16_t st_gid;
  uint32_t st_rdev;
  long st_size;
  int64_t st_atime_s;
  int64_t st_mtime_s;
  int64_t st_ctime_s;
};

// Hook states.
constexpr int DX_ONHOOK = 0;
constexpr int DX_OFFHOOK = 1;

// Channel event mask (dx_setevtmsk): which call-status transitions a handle
// is told of. A new handle hears rings only.
constexpr unsigned int DM_LCOFF = 0x0001;
constexpr unsigned int DM_SILON = 0x0002;
constexpr unsigned int DM_SILOF = 0x0004;
constexpr unsigned int DM_RINGS = 0x0008;
constexpr unsigned int DM_RNGOFF = 0x0010;
constexpr unsigned int DM_LCON = 0x0020;
constexpr unsigned int DM_WINK = 0x0040;
constexpr unsigned int DM_DIGITS = 0x0080;
constexpr unsigned int DM_DIGOFF = 0x0100;
constexpr unsigned int DM_LCREV = 0x1000;

// Call-status transitions: DX_CST.cst_event of a TDX_CST event.
constexpr uint16_t DE_RINGS = 1;
constexpr uint16_t DE_SILON = 2;
constexpr uint16_t DE_SILOF = 3;
constexpr uint16_t DE_LCON = 4;
constexpr uint16_t DE_LCOFF = 5;
constexpr uint16_t DE_WINK = 6;
constexpr uint16_t DE_RNGOFF = 7;
constexpr uint16_t DE_DIGITS = 8;
constexpr uint16_t DE_DIGOFF = 9;
constexpr uint16_t DE_LCREV = 13;
constexpr uint16_t DE_TONEON = 17;
constexpr uint16_t DE_TONEOFF = 18;

// Events.
constexpr long TDX_PLAY = 0x81;
constexpr long TDX_RECORD = 0x82;
constexpr long TDX_GETDIG = 0x83;
constexpr long TDX_DIAL = 0x84;
constexpr long TDX_CALLP = 0x85;
constexpr long TDX_CST = 0x86;
constexpr long TDX_SETHOOK = 0x87;
constexpr long TDX_WINK = 0x88;
constexpr long TDX_ERROR = 0x89;
constexpr long TDX_PLAYTONE = 0x8A;

// Channel states (ATDX_STATE).
constexpr long CS_IDLE = 1;
constexpr long CS_PLAY = 2;
constexpr long CS_RECD = 3;
constexpr long CS_DIAL = 4;
constexpr long CS_GTDIG = 5;
constexpr long CS_TONE = 6;
constexpr long CS_STOPD = 7;
constexpr long CS_SENDFAX = 8;
constexpr long CS_RECVFAX = 9;
constexpr long CS_HOOK = 11;
constexpr long CS_WINK = 12;
constexpr long CS_CALL = 13;

// Line status bits (ATDX_LINEST).
constexpr long RLS_RING = 0x0004;
constexpr long RLS_HOOK = 0x0008;  // the line is on hook
constexpr long RLS_LCSENSE = 0x0010;
constexpr long RLS_DTMF = 0x0040;
constexpr long RLS_SILENCE = 0x0080;

// Why a function ended (ATDX_TERMMSK, several bits when several held at once).
constexpr long TM_MAXDTMF = 0x00001;
constexpr long TM_MAXSIL = 0x00002;
constexpr long TM_MAXNOSIL = 0x00004;
constexpr long TM_LCOFF = 0x00008;
constexpr long TM_IDDTIME = 0x00010;
constexpr long TM_MAXTIME = 0x00020;
constexpr long TM_DIGIT = 0x00040;
constexpr long TM_USRSTOP = 0x00100;
constexpr long TM_EOD = 0x00200;
constexpr long TM_TONE = 0x02000;
constexpr long TM_ERROR = 0x80000;
constexpr long TM_NORMTERM = 0;

// Termination flags (DV_TPT.tp_flags). TF_LEVEL: a condition that already
// holds when the function starts (digits typed ahead) ends it at once.
// TF_FIRST: the inter-digit time runs from the start, not from the first
// digit. TF_10MS: the length counts 10 ms units instead of 100 ms. The
// composite names are the usual flags of each condition.
constexpr uint16_t TF_EDGE = 0x00;
constexpr uint16_t TF_LEVEL = 0x01;
constexpr uint16_t TF_FIRST = 0x02;
constexpr uint16_t TF_10MS = 0x20;
constexpr uint16_t TF_MAXTIME = 0x00;
constexpr uint16_t TF_DIGMASK = 0x01;
constexpr uint16_t TF_DIGTYPE = 0x01;
constexpr uint16_t TF_IDDTIME = 0x00;
constexpr uint16_t TF_MAXSIL = 0x08;
constexpr uint16_t TF_MAXNOSIL = 0x08;
constexpr uint16_t TF_MAXDTMF = 0x09;
constexpr uint16_t TF_LCOFF = 0x0B;
constexpr uint16_t TF_TONE = 0x0B;

// Play and record modes. Without an XPB a play or record uses 4-bit ADPCM
// at 6 kHz, or 8-bit mu-law (A-law with PM_ALAW) with MD_PCM.
constexpr uint16_t RM_TONE = 0x0001;  // record: a beep before the recording
constexpr uint16_t PM_TONE = 0x0001;
constexpr uint16_t DX_CALLP = 0x0001;  // dx_dial: run call analysis
constexpr uint16_t PM_ALAW = 0x0020;
constexpr uint16_t PM_ADSI = 0x0080;
constexpr uint16_t MD_ADPCM = 0x0000;
constexpr uint16_t MD_PCM = 0x0100;
constexpr uint16_t MD_GAIN = 0x0000;
constexpr uint16_t MD_NOGAIN = 0x1000;
constexpr uint16_t PM_SR6 = 0x2000;
constexpr uint16_t PM_SR8 = 0x4000;
constexpr uint16_t RM_ALAW = PM_ALAW;
constexpr uint16_t RM_SR6 = PM_SR6;
constexpr uint16_t RM_SR8 = PM_SR8;

// io_type mark of a transfer entry whose file is a Wave file: the library
// reads its header, and io_offset counts from the start of its audio data.
constexpr uint16_t IO_WAV = 0x80;

// Call-progress results (ATDX_CPTERM) and connection kinds (ATDX_CONNTYPE).
constexpr long CR_BUSY = 7;
constexpr long CR_NOANS = 8;
constexpr long CR_NORB = 9;
constexpr long CR_CNCT = 10;
constexpr long CR_CEPT = 11;
constexpr long CR_STOPD = 12;
constexpr long CR_NODIALTONE = 17;
constexpr long CR_FAXTONE = 18;
constexpr long CR_ERROR = 0x100;
constexpr long CON_CAD = 1;
constexpr long CON_LPC = 2;
constexpr long CON_PVD = 3;
constexpr long CON_PAMD = 4;

// Digit buffer modes (dx_setdigbuf) and digit types to detect (dx_setdigtyp).
constexpr int DX_DIGTRUNC = 0;   // a full buffer drops new digits
constexpr int DX_DIGCYCLIC = 1;  // a full buffer drops its oldest digit
constexpr uint16_t D_DTMF = 0x01;
constexpr uint16_t D_LPD = 0x02;
constexpr uint16_t D_APD = 0x04;
constexpr uint16_t D_MF = 0x08;

// User tones: which transitions dx_enbtone / dx_distone switch.
constexpr int DM_TONEON = 0x01;
constexpr int DM_TONEOFF = 0x02;
constexpr unsigned long TN_SINGLE = 0;
constexpr unsigned long TN_LEADING = 1;
constexpr unsigned long TN_TRAILING = 2;

// Caller identification (dx_gtextcallid info types) and frame types.
constexpr int MCLASS_DATETIME = 0x01;
constexpr int MCLASS_DN = 0x02;
constexpr int MCLASS_DDN = 0x03;
constexpr int MCLASS_NAME = 0x07;
constexpr int CLIDINFO_FRAMETYPE = 0x103;
constexpr unsigned char CLIDFRAME_SDMF = 0x04;
constexpr unsigned char CLIDFRAME_MDMF = 0x80;

// Error codes of the voice library (ATDV_LASTERR of a voice device).
constexpr long EDX_NOERROR = 0;
constexpr long EDX_SYSTEM = 1;
constexpr long EDX_TIMEOUT = 3;
constexpr long EDX_BADIOTT = 4;
constexpr long EDX_BADTPT = 5;
constexpr long EDX_BADPARM = 6;
constexpr long EDX_BADDEV = 7;
constexpr long EDX_BUSY = 9;
constexpr long EDX_IDLE = 10;
constexpr long EDX_BADTONE = 13;
constexpr long EDX_TONEID = 14;
constexpr long EDX_NOSUPPORT = 65;
constexpr long EDX_CLIDINFO = 84;
constexpr long EDX_XPBPARM = 98;

// Analog front end.
int ai_open(const char* namep);
int ai_close(int dev);
int ai_getxmitslot(int dev, SC_TSINFO* sc_tsinfop);

// Pause and resume of a running play.
int dx_pause(int chdev);
int dx_resume(int chdev);

int ag_getctinfo(int chdev, CT_DEVINFO* ct_devinfop);
int ag_getxmitslot(int chdev, SC_TSINFO* sc_tsinfop);
int ag_listen(int chdev, SC_TSINFO* sc_tsinfop);
int ag_unlisten(int chdev);

// Channel and board attributes.
long ATDX_ANSRSIZ(int dev);
char* ATDX_BDNAMEP(int dev);
long ATDX_BDTYPE(int dev);
long ATDX_BUFDIGS(int dev);
char** ATDX_CHNAMES(int dev);
long ATDX_CHNUM(int dev);
long ATDX_CONNTYPE(int dev);
long ATDX_CPERROR(int dev);
long ATDX_CPTERM(int dev);
long ATDX_CRTNID(int dev);
long ATDX_DBMASK(int dev);
long ATDX_DEVTYPE(int dev);
long ATDX_DIGBUFMODE(int dev);
long ATDX_DTNFAIL(int dev);
long ATDX_EVTCNT(int dev);
long ATDX_FRQDUR(int dev);
long ATDX_FRQDUR2(int dev);
long ATDX_FRQDUR3(int dev);
long ATDX_FRQHZ(int dev);
long ATDX_FRQHZ2(int dev);
long ATDX_FRQHZ3(int dev);
long ATDX_FRQOUT(int dev);
long ATDX_FWVER(int dev);
long ATDX_HOOKST(int dev);
long ATDX_LINEST(int dev);
long ATDX_LONGLOW(int dev);
long ATDX_NUMCHAN(int dev);
long ATDX_PHYADDR(int dev);
long ATDX_PRODUCT(int dev);
long ATDX_RINGCNT(int dev);
long ATDX_SHORTLOW(int dev);
long ATDX_SIZEHI(int dev);
long ATDX_STATE(int dev);
long ATDX_TERMMSK(int dev);
long ATDX_TONEID(int dev);
long ATDX_TRCOUNT(int dev);

// Channel functions.
int dx_addspddig(int chdev, char digit, short adjval);
int dx_addtone(int chdev, int digit, int digtype);
int dx_addvoldig(int chdev, char digit, short adjval);
int dx_adjsv(int chdev, unsigned short tabletype, unsigned short action, unsigned short adjsize);
int dx_blddt(unsigned int tid, unsigned int freq1, unsigned int fq1dev, unsigned int freq2, unsigned int fq2dev, unsigned long mode);
int dx_blddtcad(unsigned int tid, unsigned int freq1, unsigned int fq1dev, unsigned int freq2, unsigned int fq2dev, unsigned int ontime, unsigned int ontdev, unsigned int offtime, unsigned int offtdev, unsigned int repcnt);
int dx_bldst(unsigned int tid, unsigned int freq, unsigned int fqdev, unsigned long mode);
int dx_bldstcad(unsigned int tid, unsigned int freq, unsigned int fqdev, unsigned int ontime, unsigned int ontdev, unsigned int offtime, unsigned int offtdev, unsigned int repcnt);
void dx_bldtngen(TN_GEN* tngenp, unsigned short freq1, unsigned short freq2, short ampl1, short ampl2, short duration);
int dx_callp(int chdev, unsigned int dialtone, unsigned int ringback, unsigned int busy, unsigned int answer, unsigned int timeout, unsigned short mode);
int dx_chgdur(int tonetype, int ontime, int ontdev, int offtime, int offtdev);
int dx_chgfreq(int tonetype, int freq1, int freq1dev, int freq2, int freq2dev);
int dx_chgrepcnt(int tonetype, int repcount);
int dx_close(int dev);
void dx_clrcap(DX_CAP* capp);
int dx_clrdigbuf(int chdev);
int dx_clrsvcond(int chdev);
int dx_clrtpt(DV_TPT* tptp, int size);
int dx_deltones(int chdev);
int dx_dial(int chdev, const char* dialstrp, DX_CAP* capp, unsigned short mode);
int dx_distone(int chdev, int toneid, int evt_mask);
int dx_enbtone(int chdev, int toneid, int evt_mask);
int dx_fileclose(int handle);
int dx_filechsize(int handle, long size);
int dx_filecommit(int handle);
int dx_filedup(int handle);
int dx_filedup2(int handle1, int handle2);
int dx_fileerrno();
long dx_filefilelength(int handle);
int dx_filefstat(int handle, DX_STAT* buffer);
int dx_fileisatty(int handle);
int dx_filelocking(int handle, int mode, long nbytes);
int dx_fileopen(const char* filep, int flags, int pmode);
int dx_fileopen_osfhandle(long osfhandle, int flags);
int dx_fileread(int handle, void* buffer, unsigned int count);
long dx_fileseek(int handle, long offset, int origin);
int dx_filesetmode(int handle, int mode);
int dx_filesopen(const char* filep, int flags, int shflag, int pmode);
int dx_filestat(const char* path, DX_STAT* buffer);
long dx_filetell(int handle);
int dx_fileumask(int pmode);
int dx_filewrite(int handle, void* buffer, unsigned int count);
int dx_getctinfo(int chdev, CT_DEVINFO* ct_devinfop);
int dx_getcursv(int chdev, int* curvolp, int* curspeedp);
int dx_getdig(int chdev, DV_TPT* tptp, DV_DIGIT* digitp, unsigned short mode);
int dx_GetDllVersion(unsigned long* fileverp, unsigned long* prodverp);
int dx_getevt(int chdev, DX_EBLK* eblkp, int timeout);
int dx_getfeaturelist(int chdev, FEATURE_TABLE* feature_tablep);
int dx_getparm(int chdev, unsigned long parm, void* valuep);
int dx_getsvmt(int chdev, unsigned short tabletype, DX_SVMT* svmtp);
int dx_getxmitslot(int chdev, SC_TSINFO* sc_tsinfop);
int dx_getxmitslotecr(int chdev, SC_TSINFO* sc_tsinfop);
int dx_gtcallid(int chdev, unsigned char* bufp);
int dx_gtextcallid(int chdev, int infotype, unsigned char* bufp);
int dx_initcallp(int chdev);
int dx_listen(int chdev, SC_TSINFO* sc_tsinfop);
int dx_listenecr(int chdev, SC_TSINFO* sc_tsinfop);
int dx_listenecrex(int chdev, SC_TSINFO* sc_tsinfop, DX_ECRCT* dx_ecrctp);
int dx_mreciottdata(int chdev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode, SC_TSINFO* sc_tsinfop);
int dx_open(const char* namep, int oflags);
int dx_play(int chdev, DX_IOTT* iottp, DV_TPT* tptp, unsigned short mode);
int dx_playf(int chdev, const char* fNamep, DV_TPT* tptp, unsigned short mode);
int dx_playiottdata(int chdev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode);
int dx_playtone(int chdev, TN_GEN* tngenp, DV_TPT* tptp, int mode);
int dx_playtoneEx(int chdev, TN_GENCAD* tngencadp, DV_TPT* tptp, int mode);
int dx_playvox(int chdev, const char* fNamep, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode);
int dx_playwav(int chdev, const char* fNamep, DV_TPT* tptp, unsigned short mode);
int dx_rec(int chdev, DX_IOTT* iottp, DV_TPT* tptp, unsigned short mode);
int dx_recf(int chdev, const char* fNamep, DV_TPT* tptp, unsigned short mode);
int dx_reciottdata(int chdev, DX_IOTT* iottp, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode);
int dx_recvox(int chdev, const char* fNamep, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode);
int dx_recwav(int chdev, const char* fNamep, DV_TPT* tptp, DX_XPB* xpbp, unsigned short mode);
int dx_route(int chdev, int route1, int route2);
int dx_routerxtx(int chdev, int route1, int route2, int route3);
int dx_setchxfercnt(int chdev, int bufsize_index);
int dx_setdevuio(int chdev, DX_UIO* devuiop, DX_UIO** retuiop);
int dx_setdigbuf(int chdev, int mode);
int dx_setdigtyp(int chdev, unsigned short dmask);
int dx_setevtmsk(int chdev, unsigned int mask);
void dx_setgtdamp(short gtdfreq, short gtdampl, short gtdfreq2, short gtdampl2);
int dx_sethook(int chdev, int hookstate, unsigned short mode);
int dx_setparm(int chdev, unsigned long parm, void* valuep);
int dx_setrings(int chdev, unsigned short rings);
int dx_setsvcond(int chdev, unsigned short numcb, DX_SVCB* svcbp);
int dx_setsvmt(int chdev, unsigned short tabletype, DX_SVMT* svmtp, unsigned short flag);
int dx_setuio(DX_UIO uioblk);
int dx_stopch(int chdev, unsigned short mode);
int dx_unlisten(int chdev);
int dx_unlistenecr(int chdev);
int dx_wink(int chdev, unsigned short mode);
int dx_wtring(int chdev, int nrings, int hstate, int timeout);

// R2 signalling.
int r2_creatfsig(int chdev, int fwd_signal);
int r2_playbsig(int chdev, int backward, int forward, int mode);
}
