/*
 * Runs fax operations on channels numbered across all fax boards, and keeps the fax tables and the
 * fonts. Channel operations go through on_channel, which finds the handle, makes the library call
 * and translates a failure; sending, receiving, stopping and font loading are started
 * asynchronously, so a 0 means started, not finished. fax_build_tables sizes the channel table
 * from the board tables, so the boards must be set up first. Fonts live in a map of their own
 * under handles from du_make_font until they are freed singly or by fax_free_tables.
 */
#include "du_fax.h"

#include <cctype>
#include <map>

#include "du_trace.h"
#include "du_xlat.h"
#include "engine/log.h"
#include "vendor/fax.h"

namespace {

constexpr unsigned kFontFixedParam = 67;
constexpr unsigned long kAsync = 0x8000;
constexpr int kBold = 700, kNormal = 400, kBadFont = 6;
constexpr long kBusyBit = 256;

struct ParamRow {
  unsigned r4;
  unsigned long library;
};
constexpr ParamRow kParams[] = {{16, 0x83000010}, {17, 0x83000011}, {20, 0x23000014}, {21, 0x83000015},
                                {22, 0x83000016}, {23, 0x23000017}, {65, 0x33000002}, {66, 0x33000001},
                                {68, 0x33000010}, {69, 0x33000011}, {70, 0x33000004}, {71, 0x33000005},
                                {72, 0x53000007}, {73, 0x53000008}};

// Maps an R4 parameter number to the library's. A number without a row passes unchanged, so a
// caller can also give the library's own number.
unsigned long library_param(unsigned p) {
  for (const ParamRow& r : kParams)
    if (r.r4 == p) return r.library;
  return p;
}

int fx_error(int handle) {
  long code = ATDV_LASTERR(handle);
  if (code == kDuFaxSystem) log_printf("System error %d\n", static_cast<int>(code));
  return udXlatFxErr(static_cast<int>(code));
}

// A channel that is missing or not open gives 9, and 'call' does not run.
template <class Call>
int on_channel(unsigned channel, Call call) {
  FxChannel* c = duGetFxChanPtr(static_cast<int>(channel));
  if (!c) return kDuNoFaxChannel;
  return call(c->handle) != 0 ? fx_error(c->handle) : 0;
}

unsigned long addr(const void* p) { return reinterpret_cast<unsigned long>(p); }

// The resolution bits swap their values; the poll, phase D and one more
// mode bit pass.
unsigned long receive_flags(unsigned long flags) {
  // The low two bits index this table, and bits outside the ones named here are dropped. Flags
  // 0x100002 become 3 | 0x100000 | 0x8000 = 0x108003.
  static constexpr unsigned long kResolution[] = {1, 0, 3, 2};
  return kResolution[flags & 3] | (flags & (0x80000 | 0x100000 | 0x8)) | kAsync;
}

// Turns the queued files into the library's transfer table, and refuses an empty list or one
// longer than the table.
bool fill_iott(const std::vector<FaxFileEntry>& files, std::array<DF_IOTT, kIottEntries>& iott) {
  if (files.empty() || files.size() > iott.size()) return false;
  for (std::size_t n = 0; n < files.size(); ++n) {
    const FaxFileEntry& f = files[n];
    DF_IOTT& e = iott[n];
    e = DF_IOTT{};
    // The position decides the type, not the entry's own 'type' field: three files give IO_CONT,
    // IO_CONT, IO_EOT. The library stops at IO_EOT, so older entries behind it do no harm.
    e.io_type = n + 1 == files.size() ? IO_EOT : IO_CONT;
    e.io_fhandle = f.handle;
    e.io_offset = f.offset;
    e.io_length = f.length;
    e.io_datatype = f.dataType;
    // The library's field is not const, hence the cast. The entry holds the pointer and no copy,
    // so the settings must stay alive while the table is in use.
    e.io_datap = const_cast<FaxAsciiSettings*>(f.ascii);
    e.io_phdcont = f.pageContinuation;
    e.io_width = f.width;
    e.io_resln = f.resolution;
    e.io_coding = f.coding;
  }
  return true;
}

std::map<int, FaxFont>& fonts() {
  static std::map<int, FaxFont> all;
  return all;
}

}  // namespace

FaxTables& fax_tables() {
  static FaxTables tables;
  return tables;
}

// Counts the channels that did not open as well, which keeps the numbering the same as in
// duGetFxChanPtr.
int du_fx_channel_count() {
  int n = 0;
  for (const FxBoard& b : board_tables().fax) n += static_cast<int>(b.channels.size());
  return n;
}

void fax_build_tables(std::size_t filesPerChannel) {
  FaxTables& t = fax_tables();
  t.filesPerChannel = filesPerChannel;
  // assign replaces the old entries, so files, open file numbers and font handles kept there are
  // forgotten; nothing is closed here.
  t.channels.assign(static_cast<std::size_t>(du_fx_channel_count()), FaxChannelEntry{});
  t.ascii = FaxAsciiSettings{};
}

void fax_free_tables() {
  FaxTables& t = fax_tables();
  t.channels.clear();
  // The fonts go too, and pointers from du_font are invalid afterwards.
  fonts().clear();
}

// Walks the boards and takes off the channels of those passed. With two boards of four channels,
// channel 6 is past the first board, becomes 2, and is the second channel of the second board. A
// channel that is not open gives null but still uses up its number.
FxChannel* duGetFxChanPtr(int channel) {
  if (channel < 1) return nullptr;
  for (FxBoard& b : board_tables().fax) {
    if (channel <= static_cast<int>(b.channels.size())) {
      FxChannel& c = b.channels[static_cast<std::size_t>(channel - 1)];
      return c.handle == -1 ? nullptr : &c;
    }
    channel -= static_cast<int>(b.channels.size());
  }
  return nullptr;
}

int du_fx_getparm(unsigned channel, unsigned parameter, void* value) {
  // Parameter 67 is answered with 1 before the channel is looked up, so the library never sees it.
  int r = parameter == kFontFixedParam
              ? 1
              : on_channel(channel, [&](int h) { return fx_getparm(h, library_param(parameter), value); });
  du_trace(r, "du_fx_getparm(%u, %u, %lx)", channel, parameter, addr(value));
  return r;
}

int du_fx_setparm(unsigned channel, unsigned parameter, void* value) {
  int r = parameter == kFontFixedParam
              ? 1
              : on_channel(channel, [&](int h) { return fx_setparm(h, library_param(parameter), value); });
  du_trace(r, "du_fx_setparm(%u, %u, %lx)", channel, parameter, addr(value));
  return r;
}

int du_fx_initstat(unsigned channel, int state) {
  int r = on_channel(channel, [&](int h) { return fx_initstat(h, state == 1); });
  du_trace(r, "du_fx_initstat(%u, %d)", channel, state);
  return r;
}

int du_fx_send(unsigned channel, const std::vector<FaxFileEntry>& files, unsigned long mode) {
  static std::array<DF_IOTT, kIottEntries> iott;
  int r = kDuNoFaxChannel;
  // The channel is checked first, so a missing one gives 9 whatever the list holds. An empty list
  // gives 70, like one that is too long.
  if (duGetFxChanPtr(static_cast<int>(channel)))
    r = !fill_iott(files, iott) ? kDuTooManyFiles
                                : on_channel(channel, [&](int h) { return fx_sendfax(h, iott.data(), mode | kAsync); });
  du_trace(r, "du_fx_send(%u, %lx, %lu)", channel, addr(files.data()), mode);
  return r;
}

int du_fx_rcvfax(unsigned channel, int fd, unsigned long flags) {
  int r = on_channel(channel, [&](int h) { return fx_rcvfax2(h, fd, receive_flags(flags)); });
  du_trace(r, "du_fx_rcvfax(%u, %d, %lu)", channel, fd, flags);
  return r;
}

int du_fx_stopch(unsigned channel) {
  // When the fax channels are voice channels too, the stop goes through the voice library's
  // function on the same handle.
  bool voice = fax_tables().voiceAndFax;
  int r = on_channel(channel, [&](int h) { return voice ? dx_stopch(h, EV_ASYNC) : fx_stopch(h, EV_ASYNC); });
  du_trace(r, "fx_stopch(%u)", channel);
  return r;
}

int du_fx_loadfont(unsigned channel, int font) {
  int r = on_channel(channel, [&](int h) { return fx_loadfont(h, font, EV_ASYNC); });
  du_trace(r, "du_fx_loadfont(%u, %d)", channel, font);
  return r;
}

int du_fx_stat(unsigned channel, int kind, long* value) {
  FxChannel* c = duGetFxChanPtr(static_cast<int>(channel));
  if (!c) return kDuNoFaxChannel;
  int h = c->handle;
  switch (kind) {
    // The busy bit on its own, 256, is reported as 1; other states pass unchanged. On an error
    // return 'value' is left as it was.
    case 1: *value = ATFX_BSTAT(h) == kBusyBit ? 1 : ATFX_BSTAT(h); return 0;
    case 2: *value = ATFX_PHDCMD(h); return 0;
    case 3: *value = ATFX_SPEED(h); return 0;
    case 4: *value = ATFX_WIDTH(h); return 0;
    case 5: *value = ATFX_RESLN(h); return 0;
    case 6: *value = ATFX_PGXFER(h); return 0;
    case 8: *value = ATFX_ESTAT(h); return 0;
    default: return kDuBadAttribute;
  }
}

int du_fx_voice_channel(int channel) {
  const FxChannel* c = duGetFxChanPtr(channel);
  // voiceChannel counts from 0 and the result from 1. The error is negated to keep it apart from
  // channel numbers.
  return c ? c->voiceChannel + 1 : -kDuNoFaxChannel;
}

int du_fx_channel_of_voice(int voice) {
  int total = 0;
  for (const DxBoard& b : board_tables().voice) total += static_cast<int>(b.channels.size());
  if (voice < 1 || voice > total) {
    log_printf("Voice channel %d out-of-range (%d-%d)\n", voice, 1, total);
    return -kDuNoFaxChannel;
  }
  int n = 0;
  for (const FxBoard& b : board_tables().fax)
    for (const FxChannel& c : b.channels) {
      // The count runs over boards and channels in the order duGetFxChanPtr uses, closed channels
      // included, so the result can be passed to it. A valid voice channel without a fax channel
      // gives -9 with no log line.
      ++n;
      if (c.voiceChannel + 1 == voice) return n;
    }
  return -kDuNoFaxChannel;
}

int du_make_font(const std::string& face, int height, const std::string& style, int charset, int* font) {
  if (face.empty() || height <= 0) return kBadFont;
  FaxFont f{face, height, kNormal, charset, false, false};
  // Letters count in either case and unknown ones are ignored: "bx" gives weight 700 and nothing
  // else. The cast is needed because toupper is undefined for negative char values.
  for (char c : style) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'I': f.italic = true; break;
      case 'U': f.underline = true; break;
      case 'B': f.weight = kBold; break;
      default: break;
    }
  }
  // Handles start at 1, since 0 means no font in a channel's entry. The counter is not reset by
  // fax_free_tables, so an old handle does not come to mean a new font.
  static int next = 0;
  *font = ++next;
  fonts()[*font] = f;
  return 0;
}

// Freeing an unknown handle, or the same one twice, gives 6.
int du_free_font(int font) { return fonts().erase(font) ? 0 : kBadFont; }

// The pointer stays valid while other fonts are added, because a map does not move its elements,
// and ends when this font is freed.
const FaxFont* du_font(int font) {
  auto it = fonts().find(font);
  return it == fonts().end() ? nullptr : &it->second;
}
