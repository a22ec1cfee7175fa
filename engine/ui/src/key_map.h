// Keys of the console window as the engine window takes them: the virtual
// key of a key message and its key data (scan code in bits 16-23).
#pragma once

struct VirtualKey {
  unsigned vk = 0;    // 0: a key the engine does not know
  long keyData = 0;
};

// 'qtKey' is a Qt::Key value; 'nativeScan' the platform's key code (X11 and
// evdev codes are the PC scan code plus 8), 0 when unknown.
VirtualKey virtual_key(int qtKey, unsigned nativeScan);
