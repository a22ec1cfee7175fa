// The key queue ring, the field editor and the key classes and formats.
#include <cstdio>

#include "engine/console.h"
#include "engine/keyboard.h"

// Queues keys in a fixed ring, edits a text field one key at a time, and sorts and formats keys.
// The field's text is padded with blanks to its width from the start, and each edit keeps that
// length, so drawing also wipes what was removed. The padding comes off again in result().
bool KeyQueue::push(KeyEntry k) {
  if (count_ == kCapacity) return false;
  // No tail is stored: the free place follows from head and count. With head_ on the last place
  // and one key held, the next key goes to place 0.
  ring_[static_cast<std::size_t>((head_ + count_++) % kCapacity)] = k;
  return true;
}

bool KeyQueue::pop(KeyEntry& k) {
  if (!count_) return false;
  k = ring_[static_cast<std::size_t>(head_)];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return true;
}

void FieldEditor::start(int row, int col, int width, std::uint8_t attr, const std::u16string& initial) {
  row_ = row;
  col_ = col;
  width_ = width;
  attr_ = attr;
  initial_ = initial.substr(0, static_cast<std::size_t>(width));
  initial_.resize(static_cast<std::size_t>(width), u' ');
  text_ = initial_;
  cursor_ = 0;
  draw();
  console().show_cursor(true);
}

// The console's caret follows the editor's cursor.
void FieldEditor::draw() const {
  console().put(row_, col_, text_, attr_);
  console().set_cursor(row_, col_ + cursor_);
}

bool FieldEditor::finish() const {
  draw();
  console().show_cursor(false);
  return true;
}

// Returns true when the key ends the edit and false while more keys are wanted. Esc also ends it,
// with the initial text put back.
bool FieldEditor::key(std::uint16_t code) {
  char16_t ch = static_cast<char16_t>(code & 0xFF);
  std::size_t at = static_cast<std::size_t>(cursor_);
  switch (code) {
    case kKeyEsc:
      text_ = initial_;
      return finish();
    case kKeyBackspace:
      if (cursor_ > 0) {
        text_.erase(at - 1, 1);
        // The blank added at the end makes up for the erased character, so the length stays
        // width_.
        text_ += u' ';
        --cursor_;
      }
      break;
    case kKeyDel:
      text_.erase(at, 1);
      text_ += u' ';
      break;
    case kKeyHome:
      cursor_ = 0;
      break;
    case kKeyEnd: {
      std::size_t last = text_.find_last_not_of(u' ');
      // One past the last character, but still inside the field: at width 5, "ab" puts the cursor
      // at 2 and "abcde" at 4.
      cursor_ = last == std::u16string::npos ? 0 : static_cast<int>(std::min(last + 1, text_.size() - 1));
      break;
    }
    case kKeyLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case kKeyRight:
      if (cursor_ < width_ - 1) ++cursor_;
      break;
    default:
      // A key without a character that no case above took, such as F1, ends the edit like Enter
      // and keeps the text.
      if (code == kKeyEnter || code == kKeyTab || ch == 0) return finish();
      if (ch < 32) break;
      text_[at] = ch;
      if (cursor_ < width_ - 1) ++cursor_;
  }
  draw();
  return false;
}

// For an all-blank field npos + 1 wraps to 0, which gives an empty text.
std::u16string FieldEditor::result() const { return text_.substr(0, text_.find_last_not_of(u' ') + 1); }

namespace {

bool editing_key(std::uint16_t code) {
  return code == kKeyEnter || code == kKeyHome || code == kKeyLeft || code == kKeyRight || code == kKeyEnd ||
         code == kKeyDel;
}

bool char_in_class(char16_t ch, char cls, bool editing) {
  switch (cls) {
    case '7': return ch >= 32 && ch <= 126;
    case '8': return ch >= 32;
    case 'e': return editing || ch >= 32;
    default: return false;
  }
}

}  // namespace

bool key_in_class(std::uint16_t code, char cls) {
  char16_t ch = static_cast<char16_t>(code & 0xFF);
  if (cls == 's') return ch == 0 || code == kKeyEnter;
  return char_in_class(ch, cls, editing_key(code));
}

bool scan_in_class(std::uint8_t scan, char16_t ch, char cls) {
  bool enter = scan == 0x1C && ch == 13;
  if (cls == 's') return ch == 0 || enter;
  // The scan codes of Home, Left, Right, End and Del count only with character 0.
  bool editing = enter || (ch == 0 && (scan == 0x47 || scan == 0x4B || scan == 0x4D || scan == 0x4F || scan == 0x53));
  return char_in_class(ch, cls, editing);
}

// Each format letter adds its piece and unknown letters add nothing: "#U" for scan 0x1E and
// character 'a' gives "1e0061".
std::u16string format_key(const KeyEntry& k, const std::u16string& format) {
  std::string out;
  char hex[8];
  for (char16_t f : format) {
    switch (f) {
      case '#': std::snprintf(hex, sizeof hex, "%02x", k.scan); out += hex; break;
      case 'U': std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(k.ch)); out += hex; break;
      case 's': out += k.shift & kShift ? '1' : '0'; break;
      case 'a': out += k.shift & kAlt ? '1' : '0'; break;
      case 'c': out += k.shift & kCtrl ? '1' : '0'; break;
      case 'C': out += k.shift & kCapsLock ? '1' : '0'; break;
      case 'N': out += k.shift & kNumLock ? '1' : '0'; break;
      case 'S': out += k.shift & kScrollLock ? '1' : '0'; break;
      default: break;
    }
  }
  out.resize(std::min<std::size_t>(out.size(), 12));
  return std::u16string(out.begin(), out.end());
}
