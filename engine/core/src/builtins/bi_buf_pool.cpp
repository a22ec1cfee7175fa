// The pool of 4096-byte script buffers and the buffer builtins.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bi_args.h"
#include "bi_modules.h"
#include "engine/grown_table.h"
#include "engine/runtime.h"
#include "engine/start.h"
#include "engine/text.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace {

// Script buffers are fixed-size slices of one table, g_data, and g_owner records which task holds
// each of them. BiBufOnPymStart sizes both from the settings and registers the builtins, so it
// must run before a buffer is used; BiBufOnPymStop drops both. The builtins that copy, set or read
// bytes check their numbers and ranges first, then the room, and reach the bytes through
// buf_address, which the file transfers use too. Ownership governs releasing; copying, setting and
// reading check only numbers and ranges.
constexpr int kBytes = kScriptBufferBytes;
GrownTable<std::uint8_t> g_data;   // a buffer's bytes are made (zeros) when it is first reached
std::vector<int> g_owner;   // task number per buffer, -1 when free

// The size of g_owner is the number of buffers, so after the stop no number is valid.
int count() { return static_cast<int>(g_owner.size()); }
bool valid(int n) { return n >= 0 && n < count(); }
// A byte range [offset, offset + len) inside one buffer.
bool in_range(long offset, long len) { return offset >= 0 && len >= 0 && offset + len <= kBytes; }
void fail(const char* msg) {
  bi_error("%s", msg);
  bi_ret_int(-1);
}
// The buffers' bytes can be made; else -1 after the error line.
bool have_room() {
  if (bi_table_room(g_data)) return true;
  bi_ret_int(-1);
  return false;
}

void bi_buf_use() {
  for (int n = 0; n < count(); ++n)
    if (g_owner[n] < 0) {
      // Room is checked before the owner is written, so a failure here leaves the buffer free.
      if (!have_room()) return;
      g_owner[n] = cur_task_nr();
      // A new owner starts with zeros, not with what the last task left behind.
      std::memset(buf_address(n), 0, kBytes);
      return bi_ret_int(n);
    }
  fail("288 No free buffers");
}

void bi_buf_rls() {
  int n = bi_int(0, -1);
  if (!valid(n)) return fail("168 Invalid buffer nr");
  // A second release by a running task ends here too, since the first one set the owner to -1.
  if (g_owner[n] != cur_task_nr()) return fail("363 Task does not own buffer");
  g_owner[n] = -1;
}

void bi_buf_rlsall() { buf_release_task(cur_task_nr()); }

void bi_buf_count() {
  int which = bi_int(0, 0);
  long used = std::count_if(g_owner.begin(), g_owner.end(), [](int o) { return o >= 0; });
  switch (which) {
    case 0: return bi_ret_int(count());
    case 1: return bi_ret_int(count() - used);
    case 2: return bi_ret_int(used);
    default:
      bi_error("%d is not a valid argument value.", which);
      bi_ret_int(-1);
  }
}

void bi_buf_copy() {
  int dst = bi_int(0, -1), src = bi_int(1, -1);
  if (!valid(dst) || !valid(src)) return fail("012 Bad buffer nr");
  if (!have_room()) return;
  // memmove, because a script may name one buffer as both source and destination.
  std::memmove(buf_address(dst), buf_address(src), kBytes);
}

// Within one buffer an upward overlap repeats bytes: with ABCD at offset 0, moving 4 bytes from 0
// to 1 leaves AAAAA, as each byte read was written one step earlier. A memmove would give AABCD
// instead.
void bi_buf_move() {
  int dst = bi_int(0, -1), src = bi_int(2, -1);
  long doff = bi_int(1, -1), soff = bi_int(3, -1), n = bi_int(4, -1);
  if (!valid(dst) || !valid(src) || !in_range(doff, n) || !in_range(soff, n)) return fail("168 Invalid argument");
  if (!have_room()) return;
  std::uint8_t* d = buf_address(dst) + doff;
  const std::uint8_t* s = buf_address(src) + soff;
  for (long i = 0; i < n; ++i) d[i] = s[i];   // front to back, as scripts rely on
}

void bi_buf_set() {
  int n = bi_int(0, -1);
  long offset = bi_int(1, -1);
  bool unicode = bi_int(3, 0) == 1;
  std::u16string_view text = bi_arg(2);
  std::string bytes;
  // An empty text still writes one zero character (two bytes in the unicode form), so a script can
  // end a string it stored. Other texts go in without a terminator.
  if (unicode) {
    std::u16string units(text.empty() ? std::u16string(1, u'\0') : std::u16string(text));
    bytes.assign(reinterpret_cast<const char*>(units.data()), units.size() * 2);
  } else {
    bytes = text.empty() ? std::string(1, '\0') : plat::U16ToAnsi(text);
  }
  // The range is tested on the converted bytes: three characters in the unicode form take six, so
  // offset 4090 is the last that fits.
  if (!valid(n) || !in_range(offset, static_cast<long>(bytes.size()))) return fail("168 Invalid argument");
  if (!have_room()) return;
  std::memcpy(buf_address(n) + offset, bytes.data(), bytes.size());
}

void bi_buf_get() {
  if (g_call.argc < 2 || g_call.argc > 4) return fail("266 Must have 2, 3 or 4 args");
  int n = bi_int(0, -1);
  long offset = bi_int(1, -1), chars = bi_int(2, 1);
  bool unicode = bi_int(3, 0) == 1;
  // The length argument counts characters, so in the unicode form 2048 of them fill a whole
  // buffer.
  long bytes = unicode ? chars * 2 : chars;
  if (!valid(n) || chars < 0 || chars > max_string_length() || !in_range(offset, bytes))
    return fail("168 Invalid argument");
  if (!have_room()) return;
  const std::uint8_t* at = buf_address(n) + offset;
  if (unicode) {
    // The bytes are copied into a string of their own because offset may be odd, where reading
    // char16_t in place would be misaligned.
    std::u16string units(static_cast<std::size_t>(chars), u'\0');
    std::memcpy(units.data(), at, static_cast<std::size_t>(bytes));
    return bi_ret_strn(units.data(), units.size());
  }
  std::u16string text = plat::AnsiToU16(std::string_view(reinterpret_cast<const char*>(at), bytes));
  bi_ret_strn(text.data(), text.size());
}

}  // namespace

// Null for an invalid number or when the table has no room. The completion of a file transfer
// relies on this and copies nothing then.
std::uint8_t* buf_address(int n) {
  return valid(n) && bi_table_room(g_data) ? g_data.make(std::size_t(n) * kBytes, kBytes) : nullptr;
}

// Called with -1, as buf_rlsall does when no task runs, this changes nothing, since free buffers
// already hold -1. The contents stay until bi_buf_use clears them.
void buf_release_task(int taskNr) {
  for (int& o : g_owner)
    if (o == taskNr) o = -1;
}

void register_buffer_builtins() {
  bi_register({
      {Builtin::buf_use, bi_buf_use}, {Builtin::buf_rls, bi_buf_rls},
      {Builtin::buf_rlsall, bi_buf_rlsall}, {Builtin::buf_count, bi_buf_count},
      {Builtin::buf_copy, bi_buf_copy}, {Builtin::buf_move, bi_buf_move},
      {Builtin::buf_set, bi_buf_set}, {Builtin::buf_get, bi_buf_get},
  });
}

bool BiBufOnPymStart() {
  register_text_builtins();
  register_bit_builtins();
  register_general_builtins();
  register_buffer_builtins();
  // A negative setting counts as 0, which leaves no valid buffer, so each buf_use ends in error
  // 288.
  int n = std::max(setting_int(setting_row::Buf_Count), 0);
  try {
    g_data.open(std::size_t(n) * kBytes);
    g_owner.assign(static_cast<std::size_t>(n), -1);
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
  return true;
}

void BiBufOnPymStop() {
  g_data.close();
  g_owner = {};
}
