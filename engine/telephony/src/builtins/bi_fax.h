// Shared by the fax builtins.
#pragma once
#include "telephony/rm_builtin.h"

bool register_fax_documents();
