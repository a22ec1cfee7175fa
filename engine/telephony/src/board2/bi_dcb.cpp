// The DCB conference builtins: two-party conferences, parties and monitors
// added and removed, party attributes, active talkers, board parameters, and
// the DTMF digits the parties press. A resource is the board #1 and DSP #2;
// parties are SC bus time slots, known for their digits by their listen slot.
#include <string>

#include "board2_builtins.h"
#include "board_builtins.h"
#include "du_digital.h"
#include "dti_waits.h"
#include "engine/scheduler.h"
#include "vendor/srl.h"

namespace {

// kMinSlotChars is the length a script variable needs before slot_variable lets it receive a slot
// number: four characters hold any slot up to 9999.
constexpr int kSelectorSlot = MSPN_TS, kActiveTalkerParam = MSG_ACTID, kVolumeParam = MSG_VOLDIG, kMinSlotChars = 4;
constexpr long kBadTask = -8, kTooManyTalkers = -5, kMaxTalkers = 32;
constexpr std::uint32_t kDcbTenthsPerSecond = 10;
constexpr std::size_t kTalkerRoom = 256;

// Packs the script's first two arguments into one device number, the board in the low byte and the
// DSP above it: board 1 with DSP 2 gives 1 + 256 * 2 = 513. Neither value is range-checked here.
int id_arg() { return static_cast<int>(arg_int(0) + 256 * arg_int(1)); }
int i(int k) { return static_cast<int>(arg_int(k)); }

// The variable can take a time slot: false after the error and result.
bool slot_variable(int var) {
  // g_cur_task must not be null; bi_dcb_cmake tests that before it calls. The index is tested
  // before varLengths is read, so a variable number outside the table gets the same error as a
  // variable that is too short.
  const TaskContext* t = g_cur_task;
  if (var >= 0 && var < t->varCount && t->varLengths[var] >= kMinSlotChars) return true;
  bi_error("999 Tslot reference variable must be at least 4 bytes long");
  bi_ret_int(kDtiFailed);
  return false;
}

// Stores the slot as decimal text. Copying char by char into UTF-16 is enough because digits and a
// minus sign are plain ASCII. The callers take 0 from task_set_var as success and negate anything
// else.
int set_slot(int task, int var, long slot) {
  std::string text = std::to_string(slot);
  return task_set_var(task, var, std::u16string(text.begin(), text.end()).c_str());
}

void bi_dcb_cmake() {
  if (!dti_check_board_free(arg_int(0)) || !dti_check_slot(arg_int(0), arg_int(1))) return bi_ret_int(kDtiFailed);
  TaskContext* t = g_cur_task;
  if (!t || t->state != TaskState::Exec) {
    bi_error("999 Bad task number");
    return bi_ret_int(kBadTask);
  }
  // Arguments 4 and 7 are the variables that receive the listen slots. They are tested before the
  // conference is set up, so an unusable one leaves nothing on the DSP to undo.
  const int vars[2] = {i(4), i(7)};
  if (!slot_variable(vars[0]) || !slot_variable(vars[1])) return;
  // chan_attr has two meanings in turn: it goes in with the party's attributes (arguments 3 and 6)
  // and comes back from a successful call as the party's listen slot, which is how the loop below
  // reads it.
  MS_CDT parties[2] = {{i(2), kSelectorSlot, i(3)}, {i(5), kSelectorSlot, i(6)}};
  int conf = 0;
  int code = du_lrdcb_estconf(id_arg(), parties, 2, i(8), &conf);
  dti_trace(code, "dcb_estconf(%d, &CDT, %d, 0x%04x)", id_arg(), 2, static_cast<unsigned>(i(8)));
  // Failures reach the script negated, so code 5 becomes -5 and cannot be mistaken for a
  // conference number.
  if (code) return bi_ret_int(-code);
  for (int n = 0; n < 2; ++n) {
    if (int r = set_slot(t->number, vars[n], parties[n].chan_attr)) return bi_ret_int(-r);
    // The watch ties the party's slot and listen slot to this conference. dsp_event later reports
    // digits by slot and conference, so a party without a watch has no such link.
    dcb_watch_party(parties[n].chan_num, parties[n].chan_attr, conf);
  }
  bi_ret_int(conf);
}

void bi_dcb_cadd() {
  MS_CDT party{i(3), kSelectorSlot, i(4)};
  int code = du_dcb_addtoconf(id_arg(), i(2), &party);
  dti_trace(code, "dcb_addtoconf(%d, %d, &CDT)", id_arg(), i(2));
  if (code) return bi_ret_int(-code);
  int r = set_slot(g_cur_task->number, i(5), party.chan_attr);
  // By now the party has joined the conference, so it is watched even if storing its listen slot
  // failed; the result still carries that storing error, or 0.
  dcb_watch_party(i(3), party.chan_attr, i(2));
  bi_ret_int(-r);
}

void bi_dcb_caddmon() {
  long slot = 0;
  int code = du_dcb_monconf(id_arg(), i(2), &slot);
  dti_trace(code, "dcb_monconf(%d, %d, &Lslot)", id_arg(), i(2));
  // The variable is written just when the monitor was added, since slot holds no listen slot
  // otherwise. Unlike a party, a monitor gets no digit watch.
  bi_ret_int(code ? -code : -set_slot(g_cur_task->number, i(3), slot));
}

void bi_dcb_cdel() {
  int code = du_dcb_delconf(static_cast<unsigned>(id_arg()), static_cast<unsigned>(i(2)));
  dti_trace(code, "dcb_delconf(%d, %d)", id_arg(), i(2));
  // -1 takes the place of a party slot here: the conference goes as a whole, so no single party is
  // named. bi_dcb_cleave passes the slot instead.
  dcb_unwatch_party(-1, i(2));
  bi_ret_int(-code);
}

void bi_dcb_cdelmon() {
  int code = du_dcb_unmonconf(static_cast<unsigned>(id_arg()), static_cast<unsigned>(i(2)));
  dti_trace(code, "dcb_unmonconf(%d, %d)", id_arg(), i(2));
  bi_ret_int(-code);
}

void bi_dcb_cleave() {
  MS_CDT party{i(3), kSelectorSlot, 0};
  int code = du_dcb_remfromconf(id_arg(), i(2), &party);
  dti_trace(code, "dcb_remfromconf(%d, %d, &CDT)", id_arg(), i(2));
  dcb_unwatch_party(i(3), i(2));
  bi_ret_int(-code);
}

void bi_dcb_getattr() {
  // The attributes go in as 0 and the library fills chan_attr; on success that value is the
  // result.
  MS_CDT party{i(3), kSelectorSlot, 0};
  int code = du_dcb_getcde(id_arg(), i(2), &party);
  dti_trace(code, "dcb_gettcde(%d, %d, pCDT)", id_arg(), i(2));
  bi_ret_int(code ? -code : party.chan_attr);
}

void bi_dcb_setattr() {
  MS_CDT party{i(3), kSelectorSlot, i(4)};
  int code = du_dcb_setcde(id_arg(), i(2), &party);
  dti_trace(code, "dcb_setcde(%d, %d, &CDT)", id_arg(), i(2));
  bi_ret_int(-code);
}

void bi_dcb_getrescount() {
  int count = 0;
  int code = du_dcb_dsprescount(id_arg(), &count);
  dti_trace(code, "dcb_dsprescount(%d, &cnt)", id_arg());
  bi_ret_int(code ? -code : count);
}

void bi_dcb_setdigitmsk() {
  unsigned mask = static_cast<unsigned>(arg_int(3));
  int code = du_dcb_setdigitmsk(id_arg(), i(2), mask, i(4));
  dti_trace(code, "dcb_setdigitmsk(%d, %d, 0x%x, %d)", id_arg(), i(2), mask, i(4));
  bi_ret_int(-code);
}

// Ends a DCB_getdigit whose time ran out before dcb_resume_party was called. The wait is cleared
// before the task goes on, so that a digit arriving later does not find it still waiting.
void dcb_digit_timeout(TaskContext* t) {
  dcb_clear_wait(t);
  ResumeTask(t, u"-7");
}

// Success sets no result here. The task sleeps, and the result comes either from dcb_digit_timeout
// as "-7" or from dcb_resume_party with the value it is given.
void bi_dcb_getdigit() {
  if (int code = dcb_wait_digits(i(0))) {
    bi_error("999 Error %d waiting for dcb digit", code);
    return bi_ret_int(-code);
  }
  // A negative time counts as 0; without that, the cast below would turn -1 into 4294967295. 3
  // seconds become 30 tenths.
  long seconds = arg_int(1) > 0 ? arg_int(1) : 0;
  task_sleep(g_cur_task, static_cast<std::uint32_t>(seconds) * kDcbTenthsPerSecond, dcb_digit_timeout);
}

void bi_dcb_digits() {
  std::u16string digits;
  if (int code = dcb_get_digits(i(0), &digits)) {
    bi_error("999 Error %d getting dcb digits", code);
    return bi_ret_int(-code);
  }
  bi_ret_str(digits.c_str());
}

void bi_dcb_clrdigits() {
  int code = dcb_clear_digits(i(0));
  if (code) bi_error("999 Error %d clearing dcb buffer", code);
  bi_ret_int(-code);
}

void bi_dcb_setactparm() {
  int value = i(1);
  int code = du_dcb_setbrdparm(i(0), kActiveTalkerParam, &value);
  dti_trace(code, "dcb_setbrdparm(%d,%d,&%d)", i(0), kActiveTalkerParam, value);
  bi_ret_int(-code);
}

// The conference's active talkers: false after the failure's result.
bool talkers(const char* traceText, std::uint16_t* count, MS_CDT* list) {
  int code = du_lrdcb_gettalkers(id_arg(), i(2), count, list);
  // traceText is itself the format, so a caller's text must hold exactly two %d, for the resource
  // and the conference.
  dti_trace(code, traceText, id_arg(), i(2));
  if (code) bi_ret_int(-code);
  return code == 0;
}

// Shared by the count and slot builtins and overwritten by the next query, so an entry must be
// used before another one runs.
MS_CDT g_talkers[kTalkerRoom];

void bi_dcb_getactcount() {
  DcbTalkers& t = board_tables().talkers;
  if (talkers("dcb_gettalkers(%d,%d,pCnfLst)", &t.count, g_talkers)) bi_ret_int(t.count);
}

void bi_dcb_getactslot() {
  DcbTalkers& t = board_tables().talkers;
  if (!talkers("dcb_gettalkers/actslot(%d,%d,pCnfLst)", &t.count, g_talkers)) return;
  // Talkers count from 0: with three active, 2 gives the third one's slot and 3 gives kDtiFailed.
  // The list is queried anew on every call, so it can change while a script steps through it.
  long k = arg_int(3);
  // More than 32 talkers is answered with -5 whatever index was asked for.
  if (t.count > kMaxTalkers) return bi_ret_int(kTooManyTalkers);
  bi_ret_int(k >= 0 && k < t.count ? g_talkers[k].chan_num : kDtiFailed);
}

void bi_dcb_setvolparm() {
  // The four arguments become consecutive bytes, each cut to its low 8 bits: 258 is stored as 2.
  std::uint8_t volume[4] = {static_cast<std::uint8_t>(i(1)), static_cast<std::uint8_t>(i(2)),
                            static_cast<std::uint8_t>(i(3)), static_cast<std::uint8_t>(i(4))};
  int code = du_dcb_setbrdparm(i(0), kVolumeParam, volume);
  dti_trace(code, "dcb_setbrdparm(%d, %d, &MS_VOL)", i(0), kVolumeParam);
  bi_ret_int(-code);
}

long dsp_event() {
  // The handler is enabled for any event, so the type is filtered here. The length test comes
  // before the cast, so that a short event is not read past its end.
  if (sr_getevttype(0) != DCBEV_DIGIT || sr_getevtlen(0) < static_cast<long>(sizeof(DCB_DIGITS))) return 0;
  const auto* d = static_cast<const DCB_DIGITS*>(sr_getevtdatap(0));
  if (!d) return 0;
  // One byte longer than the event's field and zeroed, so the text is ended even when the digits
  // fill the whole field without a closing zero.
  char digits[sizeof d->digits + 1] = {};
  for (std::size_t n = 0; n < sizeof d->digits && d->digits[n]; ++n) digits[n] = d->digits[n];
  dcb_add_digits(d->chan_num, d->confid, digits);
  return 0;
}

}  // namespace

void dcb_resume_party(long result, TaskContext* t) {
  // A task that is not asleep has no DCB_getdigit sleep to end, and resuming it would disturb
  // whatever it does now.
  if (t->state != TaskState::Sleep) return;
  // Undoes task_sleep before the task goes on. Left on the sleep list with its callback set, the
  // task could be resumed a second time by dcb_digit_timeout.
  sleep_list_remove(t);
  t->wakeCallback = nullptr;
  std::string text = std::to_string(result);
  ResumeTask(t, std::u16string(text.begin(), text.end()).c_str());
  dcb_clear_wait(t);
}

void dcb_enable_events() {
  // -1 marks a slot without an open device, which has nothing to attach a handler to.
  for (const DtiBoard& d : board_tables().digital)
    if (d.type == kDtiDcb)
      for (int h : d.slots)
        if (h != -1) sr_enbhdlr(h, EV_ANYEVT, dsp_event);
}

void register_dcb_builtins() {
  bi_register({{Builtin::DCB_cmake, bi_dcb_cmake},           {Builtin::DCB_cadd, bi_dcb_cadd},
               {Builtin::DCB_caddmon, bi_dcb_caddmon},       {Builtin::DCB_cdel, bi_dcb_cdel},
               {Builtin::DCB_cdelmon, bi_dcb_cdelmon},       {Builtin::DCB_cleave, bi_dcb_cleave},
               {Builtin::DCB_getattr, bi_dcb_getattr},       {Builtin::DCB_setattr, bi_dcb_setattr},
               {Builtin::DCB_getrescount, bi_dcb_getrescount}, {Builtin::DCB_setdigitmsk, bi_dcb_setdigitmsk},
               {Builtin::DCB_getdigit, bi_dcb_getdigit},     {Builtin::DCB_digits, bi_dcb_digits},
               {Builtin::DCB_clrdigits, bi_dcb_clrdigits},   {Builtin::DCB_setactparm, bi_dcb_setactparm},
               {Builtin::DCB_getactcount, bi_dcb_getactcount}, {Builtin::DCB_getactslot, bi_dcb_getactslot},
               {Builtin::DCB_setvolparm, bi_dcb_setvolparm}});
}
