// Key translation: virtual keys of the console window's key messages become
// PC BIOS key codes, then go to the keystroke processing.
#include "engine/console_builtins.h"
#include "engine/keyboard.h"
#include "engine/trace.h"

namespace {

// Turns virtual keys into 16-bit codes, the scan code in the high byte and the character in the
// low one. kb_key_down first lets modifier and lock keys change g_shift; other keys are translated
// under that state, by rule for letters, digits and function keys and by table for the rest, and
// handed to kb_keystroke. Keys that stay unknown are ignored, except for the break combination.
// kb_key_up takes a modifier out of g_shift again.
constexpr unsigned kVkShift = 0x10, kVkCtrl = 0x11, kVkAlt = 0x12, kVkPause = 0x13, kVkCancel = 0x03,
                   kVkCaps = 0x14, kVkNum = 0x90, kVkScroll = 0x91;

struct VkKey {
  unsigned vk;
  std::uint8_t scan;
  char normal, shifted;
};

// Keys with a character; letters and digits are handled apart.
constexpr VkKey kCharKeys[] = {
    {0x08, 0x0E, 8, 8},    {0x09, 0x0F, 9, 0},     {0x0D, 0x1C, 13, 13},   {0x1B, 0x01, 27, 27},
    {0x20, 0x39, ' ', ' '}, {0xBA, 0x27, ';', ':'}, {0xBB, 0x0D, '=', '+'}, {0xBC, 0x33, ',', '<'},
    {0xBD, 0x0C, '-', '_'}, {0xBE, 0x34, '.', '>'}, {0xBF, 0x35, '/', '?'}, {0xC0, 0x29, '`', '~'},
    {0xDB, 0x1A, '[', '{'}, {0xDC, 0x2B, '\\', '|'}, {0xDD, 0x1B, ']', '}'}, {0xDE, 0x28, '\'', '"'},
};
// Special keys (character 0), with the scan codes Ctrl gives them.
struct SpecialKey {
  unsigned vk;
  std::uint8_t scan, ctrlScan;
  char numLockChar;
};
constexpr SpecialKey kSpecials[] = {
    {0x21, 0x49, 0x84, 0}, {0x22, 0x51, 0x76, 0}, {0x23, 0x4F, 0x75, 0}, {0x24, 0x47, 0x77, 0},
    {0x25, 0x4B, 0x73, 0}, {0x26, 0x48, 0x48, 0}, {0x27, 0x4D, 0x74, 0}, {0x28, 0x50, 0x50, 0},
    {0x2D, 0x52, 0x52, 0}, {0x2E, 0x53, 0x53, 0},
};
// Indexed by the digit: '0' gives ')' and '2' gives '@'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";
constexpr std::uint8_t kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                           0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr std::uint8_t kDigitScans[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

// Modifier bits are set while their key is down; lock bits flip on a key down and are left alone
// by a key up.
std::uint8_t g_shift = 0;

std::uint8_t flag_of(unsigned vk) {
  switch (vk) {
    case kVkShift: return kShift;
    case kVkCtrl: return kCtrl;
    case kVkAlt: return kAlt;
    default: return 0;
  }
}

std::uint8_t lock_of(unsigned vk) {
  switch (vk) {
    case kVkCaps: return kCapsLock;
    case kVkNum: return kNumLock;
    case kVkScroll: return kScrollLock;
    default: return 0;
  }
}

struct Translated {
  std::uint8_t scan = 0;
  char16_t ch = 0;
  bool known = false;
};

Translated letter_or_digit(unsigned vk) {
  bool shift = g_shift & kShift, ctrl = g_shift & kCtrl;
  if (vk >= 'A' && vk <= 'Z') {
    // Shift and Caps Lock cancel each other out, so both together give a small letter.
    bool upper = shift != bool(g_shift & kCapsLock);
    // With Ctrl a letter becomes its place in the alphabet, so Ctrl+C is 3; otherwise adding 32
    // makes the small letter, 'A' (65) becoming 'a' (97).
    char16_t ch = ctrl ? static_cast<char16_t>(vk - 'A' + 1) : static_cast<char16_t>(upper ? vk : vk + 32);
    return {kLetterScans[vk - 'A'], ch, true};
  }
  if (vk >= '0' && vk <= '9')
    return {kDigitScans[vk - '0'], static_cast<char16_t>(shift ? kShiftedDigits[vk - '0'] : vk), true};
  return {};
}

Translated translate(unsigned vk, std::uint8_t rawScan) {
  Translated t = letter_or_digit(vk);
  if (t.known) return t;
  for (const VkKey& k : kCharKeys)
    if (k.vk == vk) {
      char c = g_shift & kShift ? k.shifted : k.normal;
      // Ctrl+Enter gives a line feed, ahead of the table's two characters.
      if (vk == 0x0D && (g_shift & kCtrl)) c = 10;
      return {k.scan, static_cast<char16_t>(c), true};
    }
  for (const SpecialKey& k : kSpecials)
    if (k.vk == vk) return {g_shift & kCtrl ? k.ctrlScan : k.scan, 0, true};
  if (vk >= 0x70 && vk <= 0x79) {   // F1 .. F10
    auto scan = static_cast<std::uint8_t>(0x3B + vk - 0x70);
    // Ctrl goes before Shift when both are down. F1 is 0x3B plain, 0x54 with Shift (59 + 25) and
    // 0x5E with Ctrl (59 + 35).
    if (g_shift & kCtrl) scan = static_cast<std::uint8_t>(scan + 35);
    else if (g_shift & kShift) scan = static_cast<std::uint8_t>(scan + 25);
    return {scan, 0, true};
  }
  return {rawScan, 0, false};
}

char yn(std::uint8_t bit) { return g_shift & bit ? 'Y' : 'N'; }

}  // namespace

void kb_key_down(unsigned vk, long keyData) {
  // Bits 16 to 23 of a key message's data hold the scan code.
  auto rawScan = static_cast<std::uint8_t>((keyData >> 16) & 0xFF);
  if (std::uint8_t f = flag_of(vk)) {
    g_shift |= f;
    return;
  }
  if (std::uint8_t l = lock_of(vk)) {
    g_shift ^= l;
    return;
  }
  std::uint16_t code;
  Translated t = translate(vk, rawScan);
  // Tested before t.known, since neither of these keys is in a table and the next branch would
  // drop them.
  if ((vk == kVkCancel || vk == kVkPause) && (g_shift & kCtrl)) code = kKeyBreak;
  else if (!t.known) return;
  else if (g_shift & kAlt) code = static_cast<std::uint16_t>(t.scan << 8), t.ch = 0;
  else code = static_cast<std::uint16_t>(t.scan << 8 | (t.ch & 0xFF));
  if (trace_on(TrInOut))
    trace_printf("KeyDown VK=%x lParam=%lx ScanCode=%x UCode=%x Sh=%c Ct=%c Al=%c CL=%c NL=%c SL=%c\n", vk,
                 static_cast<unsigned long>(keyData), rawScan, static_cast<unsigned>(t.ch), yn(kShift), yn(kCtrl),
                 yn(kAlt), yn(kCapsLock), yn(kNumLock), yn(kScrollLock));
  // The message's own scan code goes along, not the table's: for Ctrl+Home the code holds 0x77
  // whatever rawScan is.
  kb_keystroke(code, rawScan, t.ch, g_shift);
}

// flag_of gives 0 for other keys, lock keys included, so their release changes nothing.
void kb_key_up(unsigned vk) { g_shift = static_cast<std::uint8_t>(g_shift & ~flag_of(vk)); }
