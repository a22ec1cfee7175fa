// The prompt-file builtins: an indexed prompt file loaded into a prompt
// slot, and plays of one prompt or of a phrase (prompts back to back in one
// play) from the slots' files, given as a string or as the line's word list.
#include <cstring>
#include <string>

#include "board_builtins.h"
#include "dos_files.h"
#include "du_trace.h"
#include "du_voice.h"
#include "engine/files.h"
#include "line_checks.h"
#include "platform/text.h"
#include "prompt_slots.h"
#include "settings/settings.h"

namespace {

// Loads indexed prompt files into numbered slots and starts plays from them on voice lines.
// bi_sc_rdpr leaves a slot with an open handle, a header and a directory. The play builtins turn
// prompt numbers into offsets and lengths from that directory, put them in the line's request
// block and start the play through start_play. bi_sc_word collects words per line in the shared
// prompt tables, and a phrase play takes them when its string is empty. A slot must be loaded
// before it can be played; a handle of -1 marks one that is not.
constexpr long kPromptBadArgs = -12, kReadError = -24, kTooManyWords = -16;
constexpr int kReadShared = 0x40;
constexpr unsigned kIndexedPlay = 1, kMultiFilePlay = 9;
constexpr std::int32_t kListEnd = -1;

struct Word {
  long slot, prompt;
};

bool arg_count(int low, int high, const char* message) {
  if (g_call.argc >= low && g_call.argc <= high) return true;
  bi_error("%s", message);
  bi_ret_int(kPromptBadArgs);
  return false;
}

// Closing the file and going back to -1 makes later plays see an empty slot instead of a half-read
// directory.
int fail_load(PromptSlot& s, const char* message, long result) {
  io_close(s.fd);
  s.fd = -1;
  bi_error("%s", message);
  bi_ret_int(result);
  return 0;
}

void bi_sc_rdpr() {
  PromptSlot* s = prompt_tables().slot(arg_int(0));
  if (!s) {
    bi_error("249 Invalid slot nr");
    return bi_ret_int(kPromptBadArgs);
  }
  // The old file goes before the new one is looked up, so a failed open leaves the slot empty, not
  // on its previous prompts.
  if (s->fd != -1) io_close(s->fd);
  s->fd = -1;
  std::string path;
  if (search_path_open(setting_row::SearchPaths_IPF, plat::U16ToUtf8(arg_text(1)), &path) != 1)
    return bi_error("046 Cannot open IPF");
  int fd = io_open(plat::Utf8ToU16(path).c_str(), kReadShared);
  if (fd < 0) return bi_error("046 Cannot open IPF");
  // Stored before the reads because fail_load closes the handle it finds in the slot.
  s->fd = fd;
  if (io_read(fd, s->header.data(), kIpfHeaderBytes) != static_cast<int>(kIpfHeaderBytes))
    return void(fail_load(*s, "134 Error reading IPF header", kReadError));
  // Checked between the two reads: a file with 300 prompts for a slot with a capacity of 250 is
  // refused before its entries are read into the directory.
  if (s->prompts() > s->capacity) return void(fail_load(*s, "151 IPF directory > slot", kPromptBadArgs));
  auto bytes = static_cast<unsigned>(s->prompts() * kIpfEntryBytes);
  if (io_read(fd, s->directory.data(), bytes) != static_cast<int>(bytes))
    return void(fail_load(*s, "133 Error reading IPF directory", kReadError));
}

// The slot of a play, or none after its error.
PromptSlot* play_slot(long n, const char* undefined, bool undefinedResult, const char* empty) {
  PromptSlot* s = prompt_tables().slot(n);
  if (!s) {
    // The text is itself the format, so it may show the slot number with %d (error 356) or leave
    // it out (357).
    bi_error(undefined, static_cast<int>(n));
    // Only bi_sc_playpr asks for a result here; the phrase plays raise the error alone.
    if (undefinedResult) bi_ret_int(kPromptBadArgs);
    return nullptr;
  }
  if (s->fd == -1) {
    bi_error("%s", empty);
    bi_ret_int(kPromptBadArgs);
    return nullptr;
  }
  return s;
}

// Prompts count from 1 but the message counts from 0: asking for prompt 5 of a file with 4 reports
// number 4. No result is set, so the caller just returns.
bool prompt_ok(const PromptSlot& s, long prompt) {
  if (prompt >= 1 && prompt <= static_cast<long>(s.prompts())) return true;
  bi_error("028 Bad prompt nr %d", static_cast<int>(prompt - 1));
  return false;
}

void start_play(unsigned line, unsigned mode, Rwb& rwb) {
  int code = du_xplayf(line, mode, rwb);
  sc_rwb_trace(rwb, code, "xplayf(%d, 0x%04x, &RWB)", static_cast<int>(line), mode);
  // The -1 says that this play opened no file of its own, so the slot's file stays open for later
  // plays.
  sc_finish(line, code, -1);
}

void bi_sc_playpr() {
  if (!arg_count(3, 4, "266 Needs 3 or 4 args")) return;
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  PromptSlot* s = play_slot(arg_int(1), "357 Slot number not defined in PR.PAR", true,
                            "359 Wild-card slot has no IPF, or undefined slot in PR.PAR");
  if (!s) return;
  long prompt = arg_int(2);
  if (prompt < 1 || prompt > static_cast<long>(s->prompts())) {
    bi_error("327 Prompt number out of range");
    return bi_ret_int(kPromptBadArgs);
  }
  Rwb& rwb = sc_make_rwb(line, s->fd);
  // The play begins at the file's current position, so the handle is moved to the prompt's start
  // and the length below bounds it.
  io_lseek(s->fd, static_cast<long>(s->offset(static_cast<std::uint32_t>(prompt))), 0);
  std::uint32_t length = s->length(static_cast<std::uint32_t>(prompt));
  // The 32-bit length is split over two 16-bit fields: 70000 bytes become 4464 in maxbyte and 1 in
  // maxbyteh.
  rwb.maxbyte = static_cast<std::uint16_t>(length);
  rwb.maxbyteh = static_cast<std::uint16_t>(length >> 16);
  start_play(line, static_cast<unsigned>(arg_int(3)), rwb);
}

// Returns 0 after raising the error and setting the result, so a caller only has to return.
unsigned words_per_line(const char* none) {
  unsigned w = prompt_tables().wordsPerLine;
  if (w == 0) {
    bi_error("%s", none);
    bi_ret_int(kPromptBadArgs);
  }
  return w;
}

void bi_sc_word() {
  if (!arg_count(2, 3, "266 Needs 2 or 3 args")) return;
  unsigned w = words_per_line("[R4sc] PhraseWords=0");
  if (!w) return;
  unsigned line = sc_check_line(arg_int(0));
  if (!line) return;
  PromptTables& p = prompt_tables();
  std::uint32_t& count = p.counts[line - 1];
  long prompt = arg_int(1);
  // Prompt 0 is no word but the request to empty the line's list; the slot argument is then
  // ignored.
  if (prompt == 0) {
    count = 0;
    return;
  }
  // Tested before the write so the list stays within its row: with a limit of 16 and 16 words
  // stored, 17 > 16 refuses the new word and keeps the others.
  if (count + 1 > w) {
    bi_error("264 More than [R4sc] PhraseWords=%d in list", static_cast<int>(w));
    return bi_ret_int(kTooManyWords);
  }
  // The prompt is given first and the slot second, the reverse of Word. Neither is checked against
  // the loaded files until the phrase is played.
  p.word_list(line)[count++] = {static_cast<std::uint32_t>(prompt), static_cast<std::uint32_t>(arg_int(2))};
}

// The line's word list; playing a phrase uses it up.
std::vector<Word> taken_words(unsigned line) {
  PromptTables& p = prompt_tables();
  std::vector<Word> words;
  for (std::uint32_t i = 0; i < p.counts[line - 1]; ++i)
    words.push_back({static_cast<long>(p.word_list(line)[i].slot), static_cast<long>(p.word_list(line)[i].prompt)});
  // Emptied before the play is checked or started, so a phrase that is then refused needs its
  // words given again.
  p.counts[line - 1] = 0;
  return words;
}

void bi_sc_playph() {
  if (!arg_count(3, 4, "266 Needs 3 or 4 args")) return;
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  PromptSlot* s = play_slot(arg_int(1), "357 Slot number not defined in PR.PAR", false,
                            "359 Swappable slot has no IPF, or undefined slot in PR.PAR");
  if (!s) return;
  std::vector<long> prompts;
  // The low byte of each character is a prompt number, so characters 3 and 1 play prompts 3 and 1.
  // This form reaches no prompt above 255.
  for (const char16_t* c = arg_text(2); *c; ++c) prompts.push_back(*c & 0xFF);
  // Stored words count only when the string is empty, and their slots are ignored here: all
  // prompts come from the slot in argument 1. A string given instead discards the stored words, so
  // they can't turn up in a later phrase.
  if (prompts.empty())
    for (const Word& w : taken_words(line)) prompts.push_back(w.prompt);
  else
    prompt_tables().counts[line - 1] = 0;
  if (prompts.empty() || prompts.size() > prompt_tables().wordsPerLine)
    return bi_error("405 sc_words=0 or invalid sc_word calls");
  // Static because rwb.index keeps pointing at it after this function returns.
  static std::vector<std::int32_t> list;
  list.clear();
  // Two prompts give five numbers: offset, length, offset, length, -1. A bad prompt number ends
  // the builtin before anything is played.
  for (long n : prompts) {
    if (!prompt_ok(*s, n)) return;
    list.push_back(static_cast<std::int32_t>(s->offset(static_cast<std::uint32_t>(n))));
    list.push_back(static_cast<std::int32_t>(s->length(static_cast<std::uint32_t>(n))));
  }
  list.push_back(kListEnd);
  Rwb& rwb = sc_make_rwb(line, s->fd);
  rwb.index = list.data();
  start_play(line, kIndexedPlay | static_cast<unsigned>(arg_int(3)), rwb);
}

// (slot, prompt) pairs, or (slot, prompt high, prompt low) triples.
void multi_file(bool triples) {
  if (!arg_count(2, 3, "266 Needs 2 or 3 args")) return;
  unsigned w = words_per_line(triples ? "[R4] scPhraseWords=0" : "[R4sc] PhraseWords=0");
  if (!w) return;
  unsigned line = sc_check_play_line(arg_int(0));
  if (!line) return;
  std::u16string text = arg_text(1);
  const std::size_t step = triples ? 3 : 2;
  // Rejected up front so that the loop below can read text[i + 1] and text[i + 2] without passing
  // the end.
  if (text.size() % step)
    return bi_error(triples ? "265 Number of bytes in string must be divisible by 3"
                            : "265 Must be even number of bytes in string");
  std::vector<Word> words;
  // The pair 2, 5 is prompt 5 of slot 2. The triple 1, 2, 3 is prompt 2 * 256 + 3 = 515 of slot 1,
  // which a pair could not express.
  for (std::size_t i = 0; i < text.size(); i += step)
    words.push_back({text[i] & 0xFF, triples ? text[i + 1] * 256L + text[i + 2] : text[i + 1] & 0xFF});
  if (words.empty())
    words = taken_words(line);
  else
    prompt_tables().counts[line - 1] = 0;
  if (words.empty() || words.size() > w)
    return bi_error(triples ? "[R4sc] PhraseWords=0 or invalid sc_word calls"
                            : "405 sc_words=0 or invalid sc_word calls");
  // Entries of three words: the slot's handle in the high half of the first.
  static std::vector<std::int32_t> list;
  list.clear();
  // Each word may come from another file, so its handle travels in the entry: handle 7 is stored
  // as 0x00070000.
  for (const Word& word : words) {
    PromptSlot* s = play_slot(word.slot, "356 Slot number %d not defined in PR.PAR", false,
                              "359 Swappable slot has no IPF, or undefined slot in PR.PAR");
    if (!s) return bi_ret_empty();
    if (!prompt_ok(*s, word.prompt)) return;
    list.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(s->fd) << 16));
    list.push_back(static_cast<std::int32_t>(s->offset(static_cast<std::uint32_t>(word.prompt))));
    list.push_back(static_cast<std::int32_t>(s->length(static_cast<std::uint32_t>(word.prompt))));
  }
  // The end mark sits in the middle number, where the other entries hold their offset.
  list.insert(list.end(), {0, kListEnd, 0});
  // No single file belongs to this play, hence -1; the handles are in the list.
  Rwb& rwb = sc_make_rwb(line, -1);
  rwb.index = list.data();
  start_play(line, kMultiFilePlay | static_cast<unsigned>(arg_int(2)), rwb);
}

void bi_sc_playphm() { multi_file(false); }
void bi_sc_playphx() { multi_file(true); }

}  // namespace

void register_sc_prompt_builtins() {
  bi_register({{Builtin::sc_rdpr, bi_sc_rdpr},
               {Builtin::sc_playpr, bi_sc_playpr},
               {Builtin::sc_word, bi_sc_word},
               {Builtin::sc_playph, bi_sc_playph},
               {Builtin::sc_playphm, bi_sc_playphm},
               {Builtin::sc_playphx, bi_sc_playphx}});
}
