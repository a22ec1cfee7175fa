// Shared by the recognition builtins.
#pragma once
#include "telephony/rm_builtin.h"

class CPymDev;
class CVRDev;

CVRDev& vr_of(CPymDev& elem);
void register_vr_results();
