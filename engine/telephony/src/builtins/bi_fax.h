// Shared by the fax builtins.
#pragma once
#include "telephony/rm_builtin.h"

void register_fax_documents();
