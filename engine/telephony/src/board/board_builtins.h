// The direct board builtins' shared helpers and their registration (the
// line builtins' start step installs them).
#pragma once
#include <cstdint>

#include "engine/builtins.h"

// Argument k (from 0) as a number or text; 'fallback' when not passed.
inline long arg_int(int k, long fallback = 0) { return bi_int(k, fallback); }
inline const char16_t* arg_text(int k) { return bi_arg(k); }

// After an operation was started and traced: on failure the file the
// builtin opened (-1 none) closes and the result is minus the code; else the
// task waits on the line, and that file closes at the end.
void sc_finish(unsigned line, int code, int openedFd);

// The transmit slot of a bus device: the adapter's code, the slot in 'slot'.
int scb_xmit_slot(int device, int type, std::int32_t* slot);

void register_sc_media_builtins();
void register_sc_line_control_builtins();
void register_scb_builtins();
void register_sc_prompt_builtins();
void register_sc_tone_builtins();
void register_sc_callprogress_builtins();
// The board's events on the voice lines reach their handler.
void du_enable_line_events();
