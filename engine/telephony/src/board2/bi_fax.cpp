// The fax builtins: files queued on a fax channel with their page settings
// and fonts, sent or received directly on the channel while the task waits,
// the channel's parameters and the attributes of its last session. The
// completion of the channel's operation resumes the task with "0", or with
// minus the error; a receive's or font load's file closes then.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board2_builtins.h"
#include "board_builtins.h"
#include "dos_files.h"
#include "du_fax.h"
#include "du_xlat.h"
#include "dti_waits.h"
#include "engine/log.h"
#include "engine/trace.h"
#include "engine/scheduler.h"
#include "settings/settings.h"
#include "vendor/fax.h"
#include "vendor/srl.h"

namespace {

constexpr long kBadChannel = -9, kBadArgs = -12, kFileError = -24, kNoTables = -4, kAborted = -3;
constexpr int kReadDenyWrite = 0x20, kReadWriteAccess = 2, kFontParam1 = 0x49, kFontParam2 = 0x48, kOemCharset = 255;
// In a channel's file queue, kEntryMore marks an entry with another behind it and kEntryLast the
// final one; bi_fx_file keeps these marks up to date.
constexpr int kEntryLast = 4, kEntryMore = 1, kFonts = 2, kMaxFontArgs = 6, kDefaultHeight = 12;

int ch_arg() { return static_cast<int>(arg_int(0)); }
unsigned uch() { return static_cast<unsigned>(ch_arg()); }

// A fax channel's tables entry; none after the error and "-9".
FaxChannelEntry* check_channel() {
  FaxTables& t = fax_tables();
  // Both the table entry and the channel record must exist. Once this test has passed, callers use
  // the result of duGetFxChanPtr(ch_arg()) without testing it again.
  if (ch_arg() < 1 || ch_arg() > static_cast<int>(t.channels.size()) || !duGetFxChanPtr(ch_arg())) {
    bi_error("163 Invalid FAX/xx channel number");
    bi_ret_str(u"-9");
    return nullptr;
  }
  // Channels count from 1 for scripts and from 0 in the table.
  return &t.channels[static_cast<std::size_t>(ch_arg() - 1)];
}

FaxChannelEntry* check_free_channel() {
  FaxChannelEntry* e = check_channel();
  if (!e) return nullptr;
  // A channel has room for one waiting task. Starting a second operation would overwrite it, and
  // the first task would lose its resumption, so send, receive and font load come through here.
  if (const TaskContext* t = duGetFxChanPtr(ch_arg())->waitingTask) {
    bi_error("536 FAX/xx channel in use by task %d", t->number);
    bi_ret_str(u"-9");
    return nullptr;
  }
  return e;
}

// The attribute lets the compiler check the arguments of a call against its format text, as it
// does for printf.
void fx_trace(int code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void fx_trace(int code, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  board_api_trace("110 Error %d %s", code, fmt, ap);
  va_end(ap);
}

// Parks the running task and leaves it where fax_event looks for it. Call this just after the
// library has accepted the operation; after a failed start there is no completion to resume the
// task.
void fx_suspend() {
  TaskContext* t = g_cur_task;
  list_unlink(t);
  t->state = TaskState::Wait;
  duGetFxChanPtr(ch_arg())->waitingTask = t;
}

void close_open_file(FaxChannelEntry& e) {
  if (e.openFile != -1) io_close(e.openFile);
  // Back to -1, so a second call does not close a handle number that may by then belong to another
  // file.
  e.openFile = -1;
}

// Drops the waiting task without resuming it, so a caller that wants it to go on must save the
// pointer first, as bi_fx_clrfiles does.
void fx_close_files(FaxChannelEntry& e, FxChannel& c) {
  close_open_file(e);
  c.waitingTask = nullptr;
  for (FaxFileEntry& f : e.files)
    if (f.handle != -1) io_close(f.handle);
  e.files.clear();
}

void bi_fx_setparm() {
  unsigned parameter = static_cast<unsigned>(arg_int(1));
  const std::string& value = bi_arg_ansi_short(2);
  FaxTables& t = fax_tables();
  // The buffer is shared by calls on all channels, so it is cleared before use; a short text is
  // then followed by zeros instead of the end of an earlier value.
  t.parameter.fill(0);
  // Parameters 16, 21 and 22 take text of at most 21, 27 and 32 bytes, and anything longer is cut.
  // A limit of 0 means the value is a number.
  std::size_t limit = parameter == 16 ? 21 : parameter == 21 ? 27 : parameter == 22 ? 32 : 0;
  if (limit)
    std::memcpy(t.parameter.data(), value.data(), std::min(limit, value.size()));
  else {
    // atol gives 0 for text that is no number. The value is stored as 32 bits: "12" becomes the
    // integer 12.
    std::int32_t n = static_cast<std::int32_t>(std::atol(value.c_str()));
    std::memcpy(t.parameter.data(), &n, sizeof n);
  }
  int code = du_fx_setparm(uch(), parameter, t.parameter.data());
  fx_trace(code, "fx_setparm(%d, %d, %s)", ch_arg(), static_cast<int>(parameter), value.c_str());
  bi_ret_int(-code);
}

void bi_fx_getparm() {
  unsigned parameter = static_cast<unsigned>(arg_int(1));
  FaxTables& t = fax_tables();
  t.parameter.fill(0);
  int code = du_fx_getparm(uch(), parameter, t.parameter.data());
  fx_trace(code, "fx_getparm(%d, %d, &Buffer)", ch_arg(), static_cast<int>(parameter));
  if (code) return bi_ret_int(-code);
  // The text parameters of bi_fx_setparm and also 17 come back as text; the others are read as a
  // 32-bit number.
  if (parameter == 16 || parameter == 17 || parameter == 21 || parameter == 22) {
    // Ends the text inside the buffer even if the library filled it to the last byte.
    t.parameter.back() = 0;
    return bi_ret_utf8(reinterpret_cast<const char*>(t.parameter.data()));
  }
  std::int32_t n = 0;
  std::memcpy(&n, t.parameter.data(), sizeof n);
  bi_ret_int(n);
}

void bi_fx_setstate() {
  int code = du_fx_initstat(uch(), static_cast<int>(arg_int(1)));
  fx_trace(code, "fx_initstat(%d, %d)", ch_arg(), static_cast<int>(arg_int(1)));
  bi_ret_int(-code);
}

// Another task may call this while one waits, so there is no test for a free channel. The waiting
// task is not resumed here; that is left to fax_event.
void bi_fx_abort() {
  int code = du_fx_stopch(uch());
  fx_trace(code, "fx_stopch(%d)", ch_arg());
  bi_ret_int(-code);
}

void bi_fx_send() {
  FaxChannelEntry* e = check_free_channel();
  if (!e) return;
  unsigned long flags = static_cast<unsigned long>(arg_int(1));
  // The queue is sent as it stands and is not emptied here or by fax_event: the files stay open
  // until DTI-independent cleanup through fx_clrfiles or fax_stop.
  int code = du_fx_send(uch(), e->files, flags);
  fx_trace(code, "fx_sendfax(%d, &DF_IOTT, 0x%04lx)", ch_arg(), flags);
  if (code) return bi_ret_int(-code);
  fx_suspend();
}

// A receive that cannot start closes the file it was to fill.
void bi_fx_recv() {
  FaxChannelEntry* e = check_free_channel();
  if (!e) return;
  int fd = io_creat(arg_text(1), kReadWriteAccess);
  if (fd < 0) {
    bi_error("043 Cannot create file");
    return bi_ret_str(u"-24");
  }
  unsigned long flags = static_cast<unsigned long>(arg_int(2));
  int code = du_fx_rcvfax(uch(), fd, flags);
  fx_trace(code, "fx_rcvfax(%d, %d, 0x%04lx)", ch_arg(), fd, flags);
  if (code) {
    io_close(fd);
    return bi_ret_int(-code);
  }
  // Recorded once the receive is under way; from here on close_open_file, called from fax_event,
  // closes it.
  e->openFile = fd;
  fx_suspend();
}

void bi_fx_att() {
  if (!check_channel()) return;
  long value = 0;
  int code = du_fx_stat(uch(), static_cast<int>(arg_int(1)), &value);
  bi_ret_int(code ? code : value);
}

void bi_fx_file() {
  FaxChannelEntry* e = check_channel();
  if (!e) return;
  FaxTables& t = fax_tables();
  // Tested before the file is opened, so a refusal leaves no handle behind.
  if (e->files.size() >= t.filesPerChannel) {
    bi_error("385 too many files already opened (fx_file = %d)", static_cast<int>(t.filesPerChannel));
    return bi_ret_str(u"-9");
  }
  int fd = io_open(arg_text(1), kReadDenyWrite);
  if (fd < 0) {
    bi_error("047 Cannot open file");
    return bi_ret_str(u"-24");
  }
  // The former last entry is changed just after the new file has opened. Had this come earlier, a
  // failed open would leave a queue without a final entry.
  if (!e->files.empty()) e->files.back().type = kEntryMore;
  FaxFileEntry f;
  f.type = kEntryLast;
  f.handle = fd;
  f.offset = arg_int(3);
  f.length = arg_int(4);
  // Points at the one shared set of ASCII settings, so a later fx_setascii also affects files
  // already queued.
  f.ascii = &t.ascii;
  f.dataType = static_cast<std::uint16_t>(arg_int(2));
  f.pageContinuation = static_cast<std::uint16_t>(arg_int(8));
  // Two script values are replaced: width 1 becomes 0 and, on the next line, resolution 1 becomes
  // 8. Others pass, cut to 16 and 8 bits.
  f.width = static_cast<std::uint16_t>(arg_int(5) == 1 ? 0 : arg_int(5));
  f.resolution = static_cast<std::uint8_t>(arg_int(6) == 1 ? 8 : arg_int(6));
  f.coding = static_cast<std::uint8_t>(arg_int(7));
  e->files.push_back(f);
  bi_ret_str(u"0");
}

// A task waiting on the channel is stopped with it and resumes with -3:
// its files are gone.
void bi_fx_clrfiles() {
  FaxChannelEntry* e = check_channel();
  if (!e) return;
  FxChannel& c = *duGetFxChanPtr(ch_arg());
  // Saved now because fx_close_files clears it. The channel is stopped before the files close, so
  // the operation is not left reading closed handles, and the task is resumed last, when the
  // channel no longer names it.
  TaskContext* waiting = c.waitingTask;
  if (waiting) du_fx_stopch(uch());
  fx_close_files(*e, c);
  if (waiting) ResumeTask(waiting, u"-3");
}

void bi_fx_setascii() {
  FaxTables& t = fax_tables();
  if (t.channels.empty()) {
    bi_error("139 Internal error: pdf_AsciiData==NULL");
    return bi_ret_int(kNoTables);
  }
  // There is no channel argument: the settings serve all channels. Fields 1 to 9 are 16-bit words
  // and 10 and 11 are bytes, so field 3 is words[2] and field 11 is bytes[1].
  long field = arg_int(0), value = arg_int(1);
  if (field >= 1 && field <= 9)
    t.ascii.words[static_cast<std::size_t>(field - 1)] = static_cast<std::uint16_t>(value);
  else if (field == 10 || field == 11)
    t.ascii.bytes[static_cast<std::size_t>(field - 10)] = static_cast<std::uint8_t>(value);
  else {
    bi_error("027 Bad parameter");
    return bi_ret_int(kBadArgs);
  }
  bi_ret_str(u"0");
}

void bi_fx_chtype() {
  switch (arg_int(1)) {
    case 1: return bi_ret_int(du_fx_channel_of_voice(ch_arg()));
    case 2: return bi_ret_int(du_fx_voice_channel(ch_arg()));
    default: bi_error("027 Bad parameter"); return bi_ret_int(kBadArgs);
  }
}

void bi_fx_setfont() {
  FaxChannelEntry* e = check_channel();
  if (!e) return;
  long index = arg_int(1);
  if (index != 1 && index != 2) {
    bi_error("999 Invalid font index %d, must be between 1 and %d", static_cast<int>(index), kFonts);
    return bi_ret_int(kBadArgs);
  }
  if (g_call.argc > kMaxFontArgs) {
    bi_error("999 Invalid number of arguments %d to fx_setfont, must be between 3 and 6", g_call.argc);
    return bi_ret_int(kFileError);
  }
  int font = 0;
  // Missing arguments fall back to height 12 and character set 255, and a missing fifth argument
  // to an empty text.
  int height = static_cast<int>(arg_int(3, kDefaultHeight));
  int charset = static_cast<int>(arg_int(5, kOemCharset));
  if (int err = du_make_font(bi_arg_ansi_short(2), height, g_call.argc > 4 ? bi_arg_ansi_short(4) : "", charset, &font)) {
    bi_error("999 Cannot create new font, Win32 error 0x%x", static_cast<unsigned>(err));
    return bi_ret_int(kFileError);
  }
  // The new font already exists at this point, so a failed creation has left the old one in use. A
  // slot of 0 means no font was set, and failing to free an old one is just a warning.
  int& slot = e->fonts[index - 1];
  if (slot)
    if (int err = du_free_font(slot))
      bi_warning("Cannot delete old font (handle=0x%x), Win32 error 0x%x", static_cast<unsigned>(slot),
                 static_cast<unsigned>(err));
  slot = font;
  // Font 1 goes to parameter 0x49 and font 2 to 0x48. The address passed is that of the channel's
  // own table entry, not of a local variable.
  int code = du_fx_setparm(uch(), index == 1 ? kFontParam1 : kFontParam2, &slot);
  bi_ret_int(-code);
}

void bi_fx_loadfont() {
  FaxChannelEntry* e = check_free_channel();
  if (!e) return;
  int fd = io_open(arg_text(1), kReadDenyWrite);
  if (fd < 0) {
    bi_error("043 Cannot open font file");
    return bi_ret_str(u"-24");
  }
  int code = du_fx_loadfont(uch(), fd);
  fx_trace(code, "fx_loadfont(%d, %d)", ch_arg(), fd);
  if (code) {
    io_close(fd);
    return bi_ret_int(-code);
  }
  // As in bi_fx_recv, the file must stay open while the operation runs; fax_event closes it.
  e->openFile = fd;
  fx_suspend();
}

// Ends a send, receive or font load: finds the channel by its device handle, closes the file it
// was using and resumes the task that fx_suspend parked.
long fax_event() {
  long dev = sr_getevtdev(0), type = sr_getevttype(0);
  if (type != TFX_FAXSEND && type != TFX_FAXRECV && type != TFX_FAXERROR && type != TFX_FONTLOADED) return 0;
  FaxTables& t = fax_tables();
  for (int n = 1; n <= static_cast<int>(t.channels.size()); ++n) {
    FxChannel* c = duGetFxChanPtr(n);
    if (!c || c->handle != dev) continue;
    close_open_file(t.channels[static_cast<std::size_t>(n - 1)]);
    TaskContext* waiting = c->waitingTask;
    // Cleared before the task goes on, so check_free_channel finds the channel free when the
    // script starts its next operation.
    c->waitingTask = nullptr;
    // Nobody waits after fx_clrfiles has already resumed the task with -3; a late completion then
    // ends here.
    if (!waiting) return 0;
    // Just the error event has a code to fetch; the other three give 0. A translated code of 5
    // resumes the task with "-5".
    int code = type == TFX_FAXERROR ? udXlatFxErr(static_cast<int>(ATDV_LASTERR(dev))) : 0;
    std::string text = std::to_string(-code);
    ResumeTask(waiting, std::u16string(text.begin(), text.end()).c_str());
    return 0;
  }
  return 0;
}

}  // namespace

void fax_enable_events() {
  // The tables come before the handlers because fax_event searches them. A negative setting is
  // raised to 0, since the cast would otherwise turn it into a huge limit.
  fax_build_tables(static_cast<std::size_t>(std::max(0, setting_int(setting_row::R4_fxSendFiles))));
  for (const FxBoard& b : board_tables().fax)
    for (const FxChannel& c : b.channels)
      if (c.handle != -1) sr_enbhdlr(c.handle, EV_ANYEVT, fax_event);
}

// The queued files close with the tables.
void fax_stop() {
  FaxTables& t = fax_tables();
  // Files are closed while the tables still hold their handles. Tasks waiting on a channel are
  // forgotten here, not resumed.
  for (int n = 1; n <= static_cast<int>(t.channels.size()); ++n)
    if (FxChannel* c = duGetFxChanPtr(n)) fx_close_files(t.channels[static_cast<std::size_t>(n - 1)], *c);
  fax_free_tables();
}

void register_fax_builtins() {
  bi_register({{Builtin::fx_setparm, bi_fx_setparm},   {Builtin::fx_getparm, bi_fx_getparm},
               {Builtin::fx_setstate, bi_fx_setstate}, {Builtin::fx_abort, bi_fx_abort},
               {Builtin::fx_send, bi_fx_send},         {Builtin::fx_recv, bi_fx_recv},
               {Builtin::fx_att, bi_fx_att},           {Builtin::fx_file, bi_fx_file},
               {Builtin::fx_clrfiles, bi_fx_clrfiles}, {Builtin::fx_setascii, bi_fx_setascii},
               {Builtin::fx_chtype, bi_fx_chtype},     {Builtin::fx_setfont, bi_fx_setfont},
               {Builtin::fx_loadfont, bi_fx_loadfont}});
}
