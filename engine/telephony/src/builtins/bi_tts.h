// Shared by the text-to-speech builtins.
#pragma once
#include "telephony/rm_builtin.h"

class CPymDev;
class CTTSDev;

CTTSDev& tts_of(CPymDev& elem);
void register_tts_settings();
