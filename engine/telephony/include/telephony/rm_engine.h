// The resource manager in the engine: start and stop steps, engine-window
// messages 2033 (reset a scripts' device, sent) and 2034 (close it, posted),
// the end of a task, hang-ups, and the parsers of type arguments.
#pragma once
#include "velim/enums.h"

constexpr unsigned kMsgResetDevice = 2033, kMsgCloseDevice = 2034;

// The device layer's build text this engine was built with.
const char* resmgr_build_string();
// Start check: the loaded device layer is the one of this build; on a
// mismatch it shows both locations and versions and the start fails.
bool VerifyOrvelDllVersion();
bool verify_orvel_version(const char* layerVersion, const char* layerPath);

bool BiOrvelOnPymStart();
void BiOrvelOnPymStop();
// The start banner block of one resource type.
void log_res_ranges(RESTYPE type);

// Handlers of the engine-window messages (engine thread); 1 done, 0 failed.
long reset_device(RESTYPE type, int index);
long OnCmdCloseDevice(RESTYPE type, int index);
// Sends 2033 to the engine window and returns its result.
long send_reset_device(RESTYPE type, int index);

// End of a task (not a chain): its devices are given back.
void rm_task_end(int task);
// A hang-up for a task from its trunk: flagged, or its wait cancelled and
// the task sent to its onsignal handler.
void deliver_hangup(int task);

bool parse_restype(const char* text, RESTYPE* out);
bool parse_techtype(const char* text, TECHTYPE* out);
bool is_all_digits(const char16_t* text);
