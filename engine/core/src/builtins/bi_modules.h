// Registration of the runtime's builtin groups (called from their start steps).
#pragma once

void register_text_builtins();
void register_bit_builtins();
void register_general_builtins();
void register_buffer_builtins();
void register_task_builtins();
void register_date_builtins();
void register_timer_builtins();
void register_shell_builtins();
