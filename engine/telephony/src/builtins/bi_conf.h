// Shared by the conference builtins.
#pragma once
#include "telephony/rm_builtin.h"

class CConfDev;
class CPymDev;

CConfDev& conf_of(CPymDev& elem);
void register_conf_queries();
