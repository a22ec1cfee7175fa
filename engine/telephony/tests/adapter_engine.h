// The engine of the adapter tests' process, started once over the recording
// fake vendor libraries (VAPI_FAKES).
#pragma once
#include "engine_fixture.h"

RunDir& adapter_engine();
