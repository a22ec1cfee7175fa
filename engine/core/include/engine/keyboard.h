// The engine-wide key queue and the one-line field editor of kb_edit.
#pragma once
#include <array>
#include <cstdint>
#include <string>

// Key codes: scan code in the high byte, character in the low byte.
constexpr std::uint16_t kKeyEnter = 0x1C0D, kKeyEsc = 0x011B, kKeyBackspace = 0x0E08, kKeyTab = 0x0F09,
                        kKeyHome = 0x4700, kKeyLeft = 0x4B00, kKeyRight = 0x4D00, kKeyEnd = 0x4F00,
                        kKeyDel = 0x5300, kKeyBreak = 0xFFFF;
// Shift-state bits.
constexpr std::uint8_t kShift = 1, kAlt = 2, kCtrl = 4, kCapsLock = 8, kNumLock = 16, kScrollLock = 32;

struct KeyEntry {
  std::uint16_t code = 0;
  std::uint8_t scan = 0;
  char16_t ch = 0;
  std::uint8_t shift = 0;
};

class KeyQueue {
 public:
  static constexpr int kCapacity = 128;
  bool push(KeyEntry k);   // false (key dropped) when full
  bool pop(KeyEntry& k);
  const KeyEntry* front() const { return count_ ? &ring_[static_cast<std::size_t>(head_)] : nullptr; }
  int size() const { return count_; }
  void clear() { head_ = count_ = 0; }

 private:
  std::array<KeyEntry, kCapacity> ring_{};
  int head_ = 0, count_ = 0;
};

// Edits a field of the console in place.
class FieldEditor {
 public:
  void start(int row, int col, int width, std::uint8_t attr, const std::u16string& initial);
  bool key(std::uint16_t code);   // true when the key finishes the edit
  std::u16string result() const;  // the text without trailing spaces
  int cursor() const { return cursor_; }

 private:
  void draw() const;
  bool finish() const;   // redraws, hides the caret; true
  int row_ = 0, col_ = 0, width_ = 0, cursor_ = 0;
  std::uint8_t attr_ = 7;
  std::u16string text_, initial_;
};

// "1" tests of kb_class (a key code) and kb_GetClass (scan code and character).
bool key_in_class(std::uint16_t code, char cls);
bool scan_in_class(std::uint8_t scan, char16_t ch, char cls);
// The key formatted as kb_GetCode does it.
std::u16string format_key(const KeyEntry& k, const std::u16string& format);
