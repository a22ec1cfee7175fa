// Shared steps of the trunk builtins: the trunk of an element, whether the
// task is suspended, and the media checks a trunk operation makes first.
#pragma once
#include "telephony/rm_builtin.h"

class CPymDev;
class CTrunkDev;

CTrunkDev& trunk_of(CPymDev& elem);
// The task left the run list (suspended or queued) inside the builtin.
bool task_suspended();
// After wait_dev: "1" when the task runs on (asynchronous mode), else nothing.
void finish_command(CPymDev& elem);

// The media device a trunk operation needs beside the trunk (Go: the task
// has it or needs none; Suspended: the builtin runs again once it is there).
RmStep media_for_call(CPymDev& elem, CTrunkDev& trunk);
RmStep media_for_incoming(CTrunkDev& trunk);
RmStep media_for_disconnect(CTrunkDev& trunk);

void register_trunk_queries();
void register_trunk_defer();
