// Plays, records, digit collection and tones on a voice channel: the
// read/write block becomes the library's termination table, transfer table
// and format block, and the operation starts asynchronously.
#include <cstring>

#include "du_call.h"
#include "du_trace.h"

namespace {

constexpr int kTptEntries = 20;
constexpr std::uint16_t kTptContinue = 1, kTptEnd = 4;
constexpr int kNoRoom = -1;
constexpr int kTooManyIndexEntries = 4, kBadTerminations = 5;
constexpr unsigned kIndexed = 0x1, kMultiFile = 0x8;
constexpr std::int32_t kIndexEnd = -1;

// One table serves the operations of this file, and start() rebuilds it for each of them, so its
// rows hold only until the next start.
DV_TPT g_tpt[kTptEntries];

// The digit bit of a termination character, all digits for the at sign.
unsigned digit_bit(char c) {
  if (c == '#') return 0x1000;
  if (c == '*') return 0x800;
  if (c == '0') return 0x400;
  // The keys 1 to 9 take consecutive bits from 0x2 upward: '1' gives 0x2, '2' gives 0x4 and '9'
  // gives 0x200, just below the 0x400 of '0'.
  if (c >= '1' && c <= '9') return 0x2u << (c - '1');
  if (c == 'a') return 0x2000;
  if (c == 'b') return 0x4000;
  if (c == 'c') return 0x8000;
  if (c == 'd') return 0x1;
  // Any other character, a zero included, adds no bit, so a block without a termination character
  // leaves the mask as it was.
  return 0;
}

// An appender over a table it does not own: rows are taken from the front, 'used' counts them, and
// a full table refuses the row without writing.
struct Tpt {
  DV_TPT* table;
  int n, used = 0;
  bool add(std::uint16_t termno, std::uint16_t length, std::uint16_t flags, std::uint16_t data) {
    if (used == n) return false;
    DV_TPT& e = table[used++];
    // Each row is written as a middle one, since it is not yet known which will be last;
    // duInitDvTpt turns the last used row into the end.
    e.tp_type = kTptContinue;
    e.tp_termno = termno;
    e.tp_length = length;
    e.tp_flags = flags;
    e.tp_data = data;
    return true;
  }
};

// Adds one row for each condition set in the block and leaves out those that are zero. False means
// that a row did not fit; the rows before it stay in the table, so the caller must treat the table
// as unusable.
bool fill_tpt(const Rwb& rwb, Tpt& t) {
  // dtterm counts only in an extended block. A termination character is added to it, so '#' with a
  // dtterm of 0x400 gives 0x1400, while kAnyDigit replaces the mask with all sixteen bits.
  unsigned mask = rwb.isxrwb ? rwb.dtterm : 0;
  mask = rwb.termdtmf == kAnyDigit ? 0xFFFF : mask | digit_bit(rwb.termdtmf);
  constexpr std::uint16_t kTenths = 10;
  if (mask && !t.add(DX_DIGMASK, static_cast<std::uint16_t>(mask), TF_DIGMASK, 0)) return false;
  if (rwb.maxdtmf && !t.add(DX_MAXDTMF, rwb.maxdtmf, TF_MAXDTMF, 0)) return false;
  // The library takes these times in tenths of a second, so a maxsec of 30 becomes 300. The
  // product has to fit 16 bits.
  if (rwb.maxsec && !t.add(DX_MAXTIME, static_cast<std::uint16_t>(rwb.maxsec * kTenths), TF_MAXTIME, 0)) return false;
  if (rwb.loopsig == 1 && !t.add(DX_LCOFF, 1, TF_LCOFF, 0)) return false;
  if (rwb.maxsil && !t.add(DX_MAXSIL, static_cast<std::uint16_t>(rwb.maxsil * kTenths), TF_MAXSIL, 0)) return false;
  if (rwb.isxrwb && rwb.maxnsil &&
      !t.add(DX_MAXNOSIL, static_cast<std::uint16_t>(rwb.maxnsil * kTenths), TF_MAXNOSIL, 0))
    return false;
  if (rwb.isxrwb && rwb.intrdig &&
      !t.add(DX_IDDTIME, static_cast<std::uint16_t>(rwb.intrdig * kTenths),
             rwb.rwbflags == kRwbFirstDigitTime ? TF_FIRST : TF_IDDTIME, 0))
    return false;
  // Each tone takes a row of its own, told apart only by the data word for on or off. With all
  // seven conditions above present, 13 of the 20 rows are left for tones.
  for (int i = 0; i < rwb.toneon_cnt; ++i)
    if (!t.add(DX_TONE, rwb.toneon[i], TF_TONE, DX_TONEON)) return false;
  for (int i = 0; i < rwb.tonoff_cnt; ++i)
    if (!t.add(DX_TONE, rwb.tonoff[i], TF_TONE, DX_TONEOFF)) return false;
  return true;
}

// The channel's transfer table for the trace, none without a channel.
const DX_IOTT* iott_of(const DxChannel* c) { return c ? c->iott.data() : nullptr; }

// The table when it holds a condition, else none.
DV_TPT* tpt_or_none() { return g_tpt[0].tp_termno ? g_tpt : nullptr; }

// The start every operation shares: the channel, the block kept, the table
// built; 0 with 'out' set, else the result.
int start(unsigned line, const Rwb& rwb, const char* name, DxChannel** out) {
  DxChannel* c = duGetDxChanPtr(static_cast<int>(line));
  if (!c) return kDuNoChannel;
  // The table is built before 'out' is set, so after a failure the caller's pointer is still null
  // and its trace shows no transfer table.
  if (duInitDvTpt(rwb, g_tpt, kTptEntries) != 0) {
    log_printf("%s():  too many termination conditions\n", name);
    return udXlatDxErr(kBadTerminations);
  }
  *out = c;
  return 0;
}

// Describes the whole transfer as a single entry. It is kept in the channel, not on the stack,
// because the operation goes on after the function that started it has returned.
void file_entry(DxChannel& c, int fd, long offset, long length) {
  DX_IOTT& e = c.iott[0];
  e = DX_IOTT{};
  // IO_EOT marks this entry as the last; without it the library would read on into the entries
  // left by an earlier transfer.
  e.io_type = IO_DEV | IO_EOT;
  e.io_fhandle = fd;
  e.io_offset = static_cast<int>(offset);
  e.io_length = static_cast<int>(length);
}

long byte_limit(const Rwb& rwb) {
  // Joins the two halves of the limit: a maxbyteh of 1 and a maxbyte of 0x8000 give 0x18000, or
  // 98304 bytes. Both zero mean no limit, which the transfer entry expresses as -1.
  return rwb.maxbyteh || rwb.maxbyte ? (static_cast<long>(rwb.maxbyteh) << 16) | rwb.maxbyte : -1;
}

std::int32_t word_at(const unsigned char* p) {
  // Copied byte by byte because the table comes in as an untyped address and need not be aligned
  // for a 32-bit read.
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Entries of an index table: 8 bytes (offset, length) into the block's file,
// or 12 (a 16-bit handle at byte 2, offset, length) over several files.
int index_entries(DxChannel& c, const Rwb& rwb, bool multi) {
  const auto* p = static_cast<const unsigned char*>(rwb.index);
  const std::size_t size = multi ? 12 : 8, at = multi ? 4 : 0;
  std::size_t n = 0;
  for (;; ++n) {
    // Tested before the entry is written, so a table longer than the channel's array fails here
    // instead of running past its end.
    if (n == kIottEntries) return udXlatDxErr(kTooManyIndexEntries);
    const unsigned char* e = p + n * size;
    DX_IOTT& t = c.iott[n];
    t = DX_IOTT{};
    t.io_type = IO_DEV;
    std::int16_t h;
    std::memcpy(&h, e + 2, sizeof h);
    // In the 8-byte form bytes 2 and 3 belong to the offset, so the handle read above is ignored
    // and the block's own file is used.
    t.io_fhandle = multi ? h : rwb.filehndl;
    t.io_offset = word_at(e + at);
    t.io_length = word_at(e + at + 4);
    // The end is found by looking ahead at the offset of the next entry, so the first entry is
    // taken without a test and the table must close with an offset of -1. With 8-byte entries at 0
    // and 8 and the marker at 16, the loop stops with n at 1.
    if (word_at(e + size + at) == kIndexEnd) break;
  }
  // n is still the index of the last entry filled, not a count, so this marks that entry as the
  // end.
  c.iott[n].io_type = IO_DEV | IO_EOT;
  return 0;
}

// Turns the result of a library start into the adapter's: a failure is translated from the
// device's last error, and only a success marks the channel as busy with the function. The text
// must have one place for the system error number.
int started(int rc, DxChannel& c, std::uint8_t function, std::uint8_t second,
            const char* sysText = "System error %d\n") {
  if (rc != 0) return du_voice_error(c.handle, sysText);
  du_mark(c, function, second);
  return 0;
}

}  // namespace

int duInitDvTpt(const Rwb& rwb, DV_TPT* table, int n) {
  // The rows are chained first because dx_clrtpt follows tp_type to find the end of the table and
  // leaves that field in place while clearing the others.
  for (int i = 0; i < n; ++i) table[i].tp_type = i + 1 < n ? kTptContinue : kTptEnd;
  int r = 0;
  Tpt t{table, n};
  if (dx_clrtpt(table, n) != 0 || !fill_tpt(rwb, t))
    r = kNoRoom;
  else {
    // With three rows used, row 2 becomes the end and the rest are not read. With none used, row 0
    // has no termination number and gets type 0, which tpt_or_none() then reports as no table.
    DV_TPT& last = table[t.used ? t.used - 1 : 0];
    last.tp_type = last.tp_termno ? kTptEnd : 0;
  }
  du_trace(r, "duInitDvTpt(%lx, %lx, %d)", reinterpret_cast<unsigned long>(&rwb),
           reinterpret_cast<unsigned long>(table), n);
  return r;
}

int du_xplayf(unsigned line, unsigned flags, const Rwb& rwb) {
  DxChannel* c = nullptr;
  // Entries with their own file handles exist only in an index table, so the multi-file flag alone
  // is refused before the channel is looked up.
  int r = (flags & kMultiFile) && !(flags & kIndexed) ? kDuBadArgument : start(line, rwb, "xplayf", &c);
  if (r == 0) {
    // An index table brings its own offsets and lengths. Without one, the play begins at the
    // file's current position and stops at the block's byte limit.
    if (flags & kIndexed)
      r = index_entries(*c, rwb, flags & kMultiFile);
    else
      file_entry(*c, rwb.filehndl, io_lseek(rwb.filehndl, 0, 1), byte_limit(rwb));
  }
  if (r == 0) {
    unsigned mode = duXlatPmMode(flags);
    if (mode & 0x80) mode |= 0x93;
    // With EV_ASYNC the call returns as soon as the play is under way, so a result of 0 means
    // started, not finished.
    r = started(dx_play(c->handle, c->iott.data(), tpt_or_none(), static_cast<std::uint16_t>(mode | EV_ASYNC)), *c,
                kCsbPlay, 13);
  }
  du_io_trace(iott_of(c), g_tpt, r, "xplayf(%u, %u, %lx)", line, flags, reinterpret_cast<unsigned long>(&rwb));
  return r;
}

int PlayWave(unsigned line, const Rwb& rwb) {
  DxChannel* c = nullptr;
  int r = start(line, rwb, "PlayWave", &c);
  if (r == 0) {
    // The whole file is given, from its beginning and without the block's byte limit, because the
    // library has to read the wave header; the header also supplies the coding, so only the file
    // format is set below.
    file_entry(*c, rwb.filehndl, 0, -1);
    c->xpb = DX_XPB{};
    c->xpb.wFileFormat = FILE_FORMAT_WAVE;
    r = started(dx_playiottdata(c->handle, c->iott.data(), tpt_or_none(), &c->xpb, EV_ASYNC), *c, kCsbPlay, 13);
  }
  du_io_trace(iott_of(c), g_tpt, r, "PlayWave(%u, %lx)", line, reinterpret_cast<unsigned long>(&rwb));
  return r;
}

int du_recfile(unsigned line, const Rwb& rwb, unsigned flags) {
  DxChannel* c = nullptr;
  int r = start(line, rwb, "recfile", &c);
  if (r == 0) {
    file_entry(*c, rwb.filehndl, io_lseek(rwb.filehndl, 0, 1), byte_limit(rwb));
    // The beep is bit 0 of the record mode. It is added, not or-ed, which relies on duXlatPmMode
    // leaving that bit clear.
    unsigned mode = duXlatPmMode(flags) + (rwb.rwbflags == kRwbRecordBeep ? 1 : 0);
    r = started(dx_rec(c->handle, c->iott.data(), tpt_or_none(), static_cast<std::uint16_t>(mode | EV_ASYNC)), *c,
                kCsbRecord, 12, "recfile():  System error %d\n");
  }
  du_io_trace(iott_of(c), g_tpt, r, "recfile(%u, %lx, %u)", line, reinterpret_cast<unsigned long>(&rwb), flags);
  return r;
}

int RecWave(unsigned line, const Rwb& rwb, unsigned flags) {
  DxChannel* c = nullptr;
  int r = start(line, rwb, "RecWave", &c);
  if (r == 0) {
    file_entry(*c, rwb.filehndl, 0, -1);
    DX_XPB& x = c->xpb;
    // Starts from 8 kHz, 8-bit PCM; the flags below change only what they name. The block lives in
    // the channel, like the transfer table.
    x = DX_XPB{FILE_FORMAT_WAVE, DATA_FORMAT_PCM, DRT_8KHZ, 8};
    if (flags & 0x2) x.nSamplesPerSec = DRT_11KHZ;
    // Tested after the 11 kHz flag, so 6 kHz wins when both are set.
    if (flags & 0x1) x.nSamplesPerSec = DRT_6KHZ;
    // The rate is fitted to the coding: ADPCM is recorded at 6 or 8 kHz, PCM at 8 or 11. Flags of
    // 0x12 ask for 11 kHz ADPCM and get 6 kHz at 4 bits; flags of 0x1 ask for 6 kHz PCM and get 8
    // kHz.
    if (flags & 0x10) {
      x.wDataFormat = DATA_FORMAT_DIALOGIC_ADPCM;
      x.wBitsPerSample = 4;
      if (x.nSamplesPerSec == DRT_11KHZ) x.nSamplesPerSec = DRT_6KHZ;
    } else if (x.nSamplesPerSec == DRT_6KHZ) {
      x.nSamplesPerSec = DRT_8KHZ;
    }
    std::uint16_t mode = (rwb.rwbflags == kRwbRecordBeep ? 1 : 0) | EV_ASYNC;
    r = started(dx_reciottdata(c->handle, c->iott.data(), tpt_or_none(), &x, mode), *c, kCsbRecord, 12,
                "RecWave():  System error %d\n");
  }
  du_io_trace(iott_of(c), g_tpt, r, "RecWave(%u, %lx, %u)", line, reinterpret_cast<unsigned long>(&rwb), flags);
  return r;
}

// Two time slots mixed into one file from its current position.
int du_recm(unsigned line, const Rwb& rwb, unsigned flags, SC_TSINFO* slots) {
  DxChannel* c = nullptr;
  int r = start(line, rwb, "recm", &c);
  // Bit 0 is the record mode's beep and not part of the format, so it is taken out here and passed
  // separately in 'mode' below.
  unsigned shown = flags & ~1u;
  if (r == 0) {
    file_entry(*c, rwb.filehndl, io_lseek(rwb.filehndl, 0, 1), -1);
    DX_XPB& x = c->xpb;
    x = DX_XPB{FILE_FORMAT_VOX, DATA_FORMAT_DIALOGIC_ADPCM, DRT_6KHZ, 4};
    // Later tests win: PCM over A-law and 8 kHz over 6. Either coding flag also widens the sample
    // to 8 bits, so 0x300 gives 8-bit PCM at 8 kHz, and no flags leave 4-bit ADPCM at 6 kHz.
    if (shown & 0x10) x.wDataFormat = DATA_FORMAT_ALAW;
    if (shown & 0x100) x.wDataFormat = DATA_FORMAT_PCM;
    if (shown & 0x110) x.wBitsPerSample = 8;
    if (shown & 0x800) x.nSamplesPerSec = DRT_6KHZ;
    if (shown & 0x200) x.nSamplesPerSec = DRT_8KHZ;
    std::uint16_t mode = static_cast<std::uint16_t>((flags & 1) | EV_ASYNC);
    r = started(dx_mreciottdata(c->handle, c->iott.data(), g_tpt, &x, mode, slots), *c, kCsbRecord, 12,
                "RecWave():  System error %d\n");
  }
  du_io_trace(iott_of(c), g_tpt, r, "recm(%u, 0x%lx, %u, 0x%x)", line, reinterpret_cast<unsigned long>(&rwb), shown,
              static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(slots)));
  return r;
}

int du_getdtmfs(unsigned line, const Rwb& rwb, bool typed) {
  DxChannel* c = nullptr;
  int r = start(line, rwb, "getdtmfs", &c);
  if (r == 0) {
    // The destination and the cleared digit buffer are in place before the start, since the digits
    // arrive after this function has returned. The caller's buffer must therefore outlive the
    // call.
    c->digitDest = rwb.xfer;
    c->typedDest = typed;
    c->digits = DV_DIGIT{};
    r = started(dx_getdig(c->handle, tpt_or_none(), &c->digits, EV_ASYNC), *c, kCsbGetDig, 9);
    // Nothing will be collected after a failed start, so the channel lets go of the caller's
    // buffer.
    if (r != 0) c->digitDest = nullptr;
  }
  du_io_trace(nullptr, g_tpt, r, "getdtmfs(%u, %lx)", line, reinterpret_cast<unsigned long>(&rwb));
  return r;
}

int du_dl_playtone(unsigned line, const Rwb& rwb) {
  DxChannel* c = nullptr;
  int r = start(line, rwb, "dl_playtone", &c);
  if (r == 0) {
    // For a tone the block's index address points to a tone generation template, not to an index
    // table. The const is cast away only because the library takes a plain pointer.
    auto* tone = static_cast<TN_GEN*>(const_cast<void*>(rwb.index));
    r = started(dx_playtone(c->handle, tone, tpt_or_none(), EV_ASYNC), *c, kCsbTone, 20);
  }
  du_io_trace(nullptr, g_tpt, r, "dl_playtone(%u, %lx)", line, reinterpret_cast<unsigned long>(&rwb));
  return r;
}
