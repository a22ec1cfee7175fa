// Family members that read and write a device's parameters by REGID:
// GetBool, GetInt, GetString, GetBin, SetBool, SetInt, SetString, SetBin.
#include <vector>

#include "bi_family.h"
#include "engine/builtins.h"
#include "engine/runtime.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmonitor.h"
#include "telephony/rm_builtin.h"

namespace {

// Reads and writes single device parameters for scripts, whatever the device family. Each builtin
// calls prepare to get the idle device and split the arguments into regid, index path and trailing
// values, then calls the element's typed accessor, and finish turns the outcome into a result or a
// wait. An accessor that reports pending has no value yet, so the value getters return nothing
// themselves in that case.
constexpr int kMaxIndexes = 16;
constexpr int kBufBytes = 4096;

// The regid's path: the arguments after the regid, less 'tail' values.
struct ParamArgs {
  REGID id = REGID(0);
  int indexes[kMaxIndexes] = {};
  int count = 0;
};

// With 'tail' 1 and five arguments, argument 0 is the regid, 1 to 3 are the indexes (5 - 1 - 1 =
// 3) and 4 is left to the caller as the value.
bool read_args(int tail, ParamArgs* p) {
  // The limit counts the tail too, so a setter with one value has room for 15 indexes. It also
  // keeps the loop below inside the array.
  if (g_call.argc - 1 > kMaxIndexes) {
    bi_error("Too many arguments. %d is the maximum.", kMaxIndexes);
    return false;
  }
  p->id = static_cast<REGID>(bi_int(0, 0));
  p->count = g_call.argc - 1 - tail;
  if (p->count < 0) p->count = 0;
  for (int n = 0; n < p->count; ++n) p->indexes[n] = bi_int(n + 1, 0);
  return true;
}

// Own device, idle, arguments: the element, or null after the failure value.
CPymDev* prepare(RmKind kind, int tail, ParamArgs* p) {
  // A null here needs no rm_fail: rm_take has already given the failure value or the task is
  // waiting.
  CPymDev* elem = rm_take(cur_family_type(), kind);
  if (!elem) return nullptr;
  if (!elem->CheckIdle() || !read_args(tail, p)) {
    rm_fail(kind);
    return nullptr;
  }
  return elem;
}

// The script buffer of the last two arguments (buffer number, bytes).
std::uint8_t* script_buffer(int* bytes) {
  const int buffer = bi_int(g_call.argc - 2, 0);
  *bytes = bi_int(g_call.argc - 1, 0);
  // Three arguments are the least that hold a regid, a buffer number and a byte count; with fewer,
  // the regid would be taken for the buffer.
  std::uint8_t* at = g_call.argc >= 3 ? buf_address(buffer) : nullptr;
  if (!at) return bi_error("012 Bad buffer nr"), nullptr;
  // 0 and 4096 are both accepted.
  if (*bytes > kBufBytes || *bytes < 0) return bi_error("414 Bytes exceeds buffer size"), nullptr;
  return at;
}

// The call's outcome: suspended until the completion when pending.
bool finish(bool ok, bool pending) { return ok && wait_dev_pending(cur_family_type(), pending); }

}  // namespace

// Taken as an Int so that failure is -1 and can be told from a false value.
void bi_fam_get_bool() {
  ParamArgs p;
  CPymDev* elem = prepare(RmKind::Int, 0, &p);
  bool value = false, pending = false;
  if (!elem) return;
  if (!finish(elem->GetBool(p.id, p.indexes, p.count, &value, &pending), pending)) return bi_ret_int(-1);
  if (!pending) bi_ret_bool(value);
}

void bi_fam_get_int() {
  ParamArgs p;
  CPymDev* elem = prepare(RmKind::Int, 0, &p);
  int value = 0;
  bool pending = false;
  if (!elem) return;
  if (!finish(elem->GetInt(p.id, p.indexes, p.count, &value, &pending), pending)) return bi_ret_int(-1);
  if (!pending) bi_ret_int(value);
}

void bi_fam_get_string() {
  ParamArgs p;
  CPymDev* elem = prepare(RmKind::Str, 0, &p);
  if (!elem) return;
  // The extra byte leaves room for the terminating zero of a string of the maximum length.
  std::vector<char> text(static_cast<std::size_t>(max_string_length()) + 1);
  bool pending = false;
  const bool ok = elem->GetStr(p.id, p.indexes, p.count, text.data(), static_cast<int>(text.size()), &pending);
  if (!finish(ok, pending)) return bi_ret_empty();
  if (!pending) bi_ret_ansi(text.data());
}

void bi_fam_get_bin() {
  ParamArgs p;
  CPymDev* elem = prepare(RmKind::Bool, 2, &p);
  int bytes = 0, length = 0;
  bool pending = false;
  std::uint8_t* buffer = elem ? script_buffer(&bytes) : nullptr;
  if (!buffer) return bi_ret_bool(false);
  // The script gets only success or failure; the number of bytes read stays in 'length'.
  bi_ret_bool(finish(elem->GetBin(p.id, p.indexes, p.count, buffer, bytes, &length, &pending), pending));
}

void bi_fam_set_bool() {
  ParamArgs p;
  CPymDev* elem = prepare(RmKind::Bool, 1, &p);
  bool pending = false;
  if (!elem) return;
  // Any nonzero number counts as true.
  const bool value = bi_int(g_call.argc - 1, 0) != 0;
  bi_ret_bool(finish(elem->SetBool(p.id, p.indexes, p.count, value, &pending), pending));
}

void bi_fam_set_int() {
  ParamArgs p;
  CPymDev* elem = prepare(RmKind::Bool, 1, &p);
  bool pending = false;
  if (!elem) return;
  bi_ret_bool(finish(elem->SetInt(p.id, p.indexes, p.count, bi_int(g_call.argc - 1, 0), &pending), pending));
}

void bi_fam_set_string() {
  ParamArgs p;
  CPymDev* elem = prepare(RmKind::Bool, 1, &p);
  bool pending = false;
  if (!elem) return;
  const std::string& value = bi_arg_ansi(g_call.argc - 1);
  bi_ret_bool(finish(elem->SetStr(p.id, p.indexes, p.count, value.c_str(), &pending), pending));
}

void bi_fam_set_bin() {
  ParamArgs p;
  CPymDev* elem = prepare(RmKind::Bool, 2, &p);
  int bytes = 0;
  bool pending = false;
  std::uint8_t* buffer = elem ? script_buffer(&bytes) : nullptr;
  if (!buffer) return bi_ret_bool(false);
  bi_ret_bool(finish(elem->SetBin(p.id, p.indexes, p.count, buffer, bytes, &pending), pending));
}
