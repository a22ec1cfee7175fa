// The console and keyboard modules: start and stop steps, and the entry
// points the engine window calls for the console's key messages.
#pragma once
#include <cstdint>

bool VidOnPymStart();
void VidOnPymStop();   // frees the cell buffer: later console writes are ignored
bool BiVidOnPymStart();
void BiVidOnPymStop();
bool BiKbOnPymStart();
void BiKbOnPymStop();
// The attribute word (console attribute in the high byte) of task slot
// 'task'; 0 without such a slot.
std::uint16_t vid_task_attr_word(int task);
// A display-attribute code's console attribute: its table entry below 32, 7
// for any other code.
std::uint8_t vid_attr_code(std::uint32_t code);

// Key messages of the console window (virtual key, key data).
void kb_key_down(unsigned vk, long keyData);
void kb_key_up(unsigned vk);
// A translated key: BIOS code (scan code high, character low), raw scan code,
// UTF-16 character and shift state; taken by a waiting task or queued.
void kb_keystroke(std::uint16_t code, std::uint8_t scan, char16_t ch, std::uint8_t shift);
int kb_queue_size();
