// Qt key codes to virtual keys.
#include "key_map.h"

#include <Qt>

namespace {

// Translates a Qt key and the platform's key code into the virtual key and key data of a key
// message. Letters, digits and F1 to F12 are computed from their ranges, the rest are searched in
// a table, and a key found in neither gives 0. Nothing is kept between calls, and the two results
// are independent: an unknown key still gets its scan code.
struct KeyPair {
  int qt;
  unsigned vk;
};

// Shifted characters arrive as their own Qt keys: each maps to its key cap.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},     {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},     {Qt::Key_Escape, 0x1B},   {Qt::Key_Space, 0x20},       {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},      {Qt::Key_Home, 0x24},        {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},    {Qt::Key_Down, 0x28},        {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},    {Qt::Key_Shift, 0x10},    {Qt::Key_Control, 0x11},     {Qt::Key_Alt, 0x12},
    {Qt::Key_Pause, 0x13},     {Qt::Key_Cancel, 0x03},   {Qt::Key_CapsLock, 0x14},    {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91}, {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Colon, 0xBA},     {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},      {Qt::Key_Comma, 0xBC},    {Qt::Key_Less, 0xBC},        {Qt::Key_Minus, 0xBD},
    {Qt::Key_Underscore, 0xBD}, {Qt::Key_Period, 0xBE},  {Qt::Key_Greater, 0xBE},     {Qt::Key_Slash, 0xBF},
    {Qt::Key_Question, 0xBF},  {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_Bar, 0xDC},        {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE}, {Qt::Key_QuoteDbl, 0xDE}, {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},         {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},      {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'},    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// Each range is contiguous in both codings, so an offset is enough: Key_F5 is 4 above Key_F1 and
// gives 0x70 + 4 = 0x74.
unsigned vk_of(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + static_cast<unsigned>(key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + static_cast<unsigned>(key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0x70 + static_cast<unsigned>(key - Qt::Key_F1);
  for (const KeyPair& k : kKeys)
    if (k.qt == key) return k.vk;
  return 0;
}

}  // namespace

VirtualKey virtual_key(int qtKey, unsigned nativeScan) {
  VirtualKey v;
  v.vk = vk_of(qtKey);
  // Native codes 9 to 263 become scan codes 1 to 255, which just fit bits 16-23; the 1 in the low
  // bits is the repeat count. Code 38 gives 30, so the key data is 0x1E0001. Codes outside that
  // range leave the scan code 0.
  if (nativeScan > 8 && nativeScan < 8 + 256) v.keyData = static_cast<long>(nativeScan - 8) << 16 | 1;
  else v.keyData = 1;
  return v;
}
