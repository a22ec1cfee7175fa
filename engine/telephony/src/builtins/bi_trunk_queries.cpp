// Trunk queries: caller and called numbers, what the technology supports,
// call analysis and glare, incoming calls, and the caller ID it presents.
#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "velim/regid.h"
#include "velim/trunkdev.h"
#include "bi_trunk.h"

namespace {

// Answers the script builtins that question a trunk device or change its settings. Most of them
// hand rm_query_str or rm_query_bool a lambda without captures, which writes the answer through
// its last parameter and returns whether the device call succeeded. Enabling incoming calls and
// setting the caller ID take the element with rm_take instead and return their own value, because
// they go through several steps that can each end the builtin. The cast here is unchecked, so it
// holds only for a device that was asked for as RESTYPE_Trunk.
CTrunkDev& queried_trunk(CDev& dev) { return static_cast<CTrunkDev&>(dev); }

using TextQuery = bool (CTrunkDev::*)(char*, int, int*);

// A number or name into a buffer of [Task] MaxStringLength characters; a
// longer text is reported and returned cut.
bool read_text(CTrunkDev& t, TextQuery query, const char* what, std::string* value) {
  const int max = max_string_length();
  // The extra zero byte ends the text even when the device fills all max characters: with a max of
  // 255 the buffer has 256 bytes and the device is told 255.
  std::vector<char> buffer(static_cast<std::size_t>(max) + 1, '\0');
  int needed = 0;
  if (!(t.*query)(buffer.data(), max, &needed)) return false;
  // Only a need above max is logged: with a max of 255, a need of 255 passes quietly and 256 is
  // reported. Both go on to return true, so the script gets a value and not a failure.
  if (needed > max) log_errorf("%s is too big. Max size = %d, %s size = %d", what, max, what, needed);
  *value = buffer.data();
  return true;
}

void bi_get_ani() {
  rm_query_str(RESTYPE_Trunk, [](CPymDev&, CDev& d, std::string* v) {
    return read_text(queried_trunk(d), &CTrunkDev::GetANI, "ANI", v);
  });
}

void bi_get_dnis() {
  rm_query_str(RESTYPE_Trunk, [](CPymDev&, CDev& d, std::string* v) {
    return read_text(queried_trunk(d), &CTrunkDev::GetDNIS, "DNIS", v);
  });
}

void bi_get_caller_name() {
  rm_query_str(RESTYPE_Trunk, [](CPymDev&, CDev& d, std::string* v) {
    return read_text(queried_trunk(d), &CTrunkDev::GetCallerName, "CallerName", v);
  });
}

void bi_ani_supported() {
  rm_query_bool(RESTYPE_Trunk,
                [](CPymDev&, CDev& d, bool* v) { return queried_trunk(d).IsANISupported(v); });
}

void bi_ani_available() {
  rm_query_bool(RESTYPE_Trunk, [](CPymDev&, CDev& d, bool* v) {
    // One device call answers for the number and the name together; the name's flag is needed as a
    // target but dropped here.
    bool name = false;
    return queried_trunk(d).IsANIAvailable(v, &name);
  });
}

void bi_caller_name_available() {
  rm_query_bool(RESTYPE_Trunk, [](CPymDev&, CDev& d, bool* v) {
    // The mirror of bi_ani_available: the same call with the targets swapped, so the number's flag
    // is the one dropped. Swapping the two arguments would silently answer the other question.
    bool ani = false;
    return queried_trunk(d).IsANIAvailable(&ani, v);
  });
}

void bi_dnis_supported() {
  rm_query_bool(RESTYPE_Trunk,
                [](CPymDev&, CDev& d, bool* v) { return queried_trunk(d).IsDNISSupported(v); });
}

void bi_dnis_available() {
  rm_query_bool(RESTYPE_Trunk,
                [](CPymDev&, CDev& d, bool* v) { return queried_trunk(d).IsDNISAvailable(v); });
}

void bi_glare() {
  rm_query_bool(RESTYPE_Trunk, [](CPymDev&, CDev& d, bool* v) {
    // GetCPAResult fills two flags, and glare is the second; the first is thrown away.
    bool first = false;
    return queried_trunk(d).GetCPAResult(&first, v);
  });
}

void bi_enable_call_analysis() {
  rm_query_bool(RESTYPE_Trunk, [](CPymDev& e, CDev&, bool* v) {
    // This acts on the element and not on the trunk device, so the device parameter stays unnamed.
    // Nothing is reported back, and the assignment in the return makes both the answer and the
    // success true.
    e.EnableCallAnalysis();
    return *v = true;
  });
}

void bi_disable_call_analysis() {
  rm_query_bool(RESTYPE_Trunk, [](CPymDev& e, CDev&, bool* v) {
    e.DisableCallAnalysis();
    return *v = true;
  });
}

void bi_transfer_consultative_supported() {
  rm_query_bool(RESTYPE_Trunk, [](CPymDev&, CDev& d, bool* v) {
    return queried_trunk(d).TransferConsultativeSupported(v);
  });
}

void bi_transfer_supervised_supported() {
  rm_query_bool(RESTYPE_Trunk, [](CPymDev&, CDev& d, bool* v) {
    return queried_trunk(d).TransferSupervisedSupported(v);
  });
}

void bi_transfer_blind_supported() {
  rm_query_bool(RESTYPE_Trunk,
                [](CPymDev&, CDev& d, bool* v) { return queried_trunk(d).TransferBlindSupported(v); });
}

void bi_disable_incoming() {
  rm_query_bool(RESTYPE_Trunk, [](CPymDev&, CDev& d, bool* v) {
    // One result serves as answer and as success, so a refusal by the device counts as a failed
    // query. The support queries differ: there a call can succeed and still answer false.
    return *v = queried_trunk(d).DisableIncomingCalls();
  });
}

// Needs the media device first, which may have to be opened.
void bi_enable_incoming() {
  CPymDev* elem = rm_take(RESTYPE_Trunk);
  if (!elem) return;
  // A suspended step must leave without a value, as the outcome is not known yet; a failed step
  // goes on to return false below.
  const RmStep media = media_for_incoming(trunk_of(*elem));
  if (media == RmStep::Suspended) return;
  // The order of the operands matters: the trunk is told to accept calls only once the media step
  // is Go.
  rm_ret_bool(*elem, media == RmStep::Go && trunk_of(*elem).EnableIncomingCalls());
}

// A set that the device reports as pending is refused: the caller ID must
// be in place before the next call.
bool set_caller_id(CDev& dev, REGID id, const std::string& text, int line) {
  bool pending = false;
  if (!dev.SetStr(id, text.c_str(), &pending)) return false;
  if (!pending) return true;
  // Reached when the device took the set but has not finished it. The line number passed in is
  // only printed, and tells the name's set from the number's in the log.
  log_errorf("TrunkSetCallerID() expected synchronous SetStr() at line %d", line);
  return false;
}

void bi_set_caller_id() {
  const std::string name = bi_arg_ansi(0), number = bi_arg_ansi(1);
  CPymDev* elem = rm_take(RESTYPE_Trunk);
  if (!elem) return;
  CDev& dev = *elem->Dev();
  if (!set_caller_id(dev, REGID_R4MsTrunkCallerIdName, name, 1069)) return bi_ret_bool(false);
  // The name goes in first, so a failure here finds it already in the device. It is written over
  // before false is returned, so that a refused call does not leave the new name standing without
  // its number. The outcome of that second write is not looked at, since the builtin fails either
  // way.
  if (!set_caller_id(dev, REGID_R4MsTrunkCallerIdNumber, number, 1085)) {
    bool pending = false;
    dev.SetStr(REGID_R4MsTrunkCallerIdName, "", &pending);
    return bi_ret_bool(false);
  }
  bi_ret_bool(true);
}

}  // namespace

void register_trunk_queries() {
  // TrunkIsCallerNameSupported shares its function with TrunkIsANISupported, so the two give the
  // same answer; only availability is told apart for name and number.
  bi_register({
      {Builtin::TrunkGetANI, bi_get_ani},
      {Builtin::TrunkGetDNIS, bi_get_dnis},
      {Builtin::TrunkGetCallerName, bi_get_caller_name},
      {Builtin::TrunkIsANISupported, bi_ani_supported},
      {Builtin::TrunkIsANIAvailable, bi_ani_available},
      {Builtin::TrunkIsCallerNameSupported, bi_ani_supported},
      {Builtin::TrunkIsCallerNameAvailable, bi_caller_name_available},
      {Builtin::TrunkIsDNISSupported, bi_dnis_supported},
      {Builtin::TrunkIsDNISAvailable, bi_dnis_available},
      {Builtin::TrunkGlare, bi_glare},
      {Builtin::TrunkEnableCallAnalysis, bi_enable_call_analysis},
      {Builtin::TrunkDisableCallAnalysis, bi_disable_call_analysis},
      {Builtin::TrunkTransferConsultativeSupported, bi_transfer_consultative_supported},
      {Builtin::TrunkTransferSupervisedSupported, bi_transfer_supervised_supported},
      {Builtin::TrunkTransferBlindSupported, bi_transfer_blind_supported},
      {Builtin::TrunkEnableIncomingCalls, bi_enable_incoming},
      {Builtin::TrunkDisableIncomingCalls, bi_disable_incoming},
      {Builtin::TrunkSetCallerID, bi_set_caller_id},
  });
}
