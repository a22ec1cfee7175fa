// The digital, conference, fax and station builtins' registration, and the
// start of their boards' event handlers (the digital-trunk start step runs it).
#pragma once

void register_dti_builtins();
void register_dcb_builtins();
void register_fax_builtins();
void register_msi_builtins();
void dti_enable_events();
void dcb_enable_events();
void fax_enable_events();
// The fax tables go at the engine's stop, their queued files closed.
void fax_stop();
