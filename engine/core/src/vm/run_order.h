// The run list's tasks by place, the head last: a pass over many tasks
// reads from here which records it will reach a few steps on, without
// walking their links, so it can ask for them before it needs them.
// list_push_front and list_unlink keep it; a task that leaves leaves a
// hole, and the holes are closed once they are as many as the tasks.
#pragma once
#include <vector>

#include "engine/task.h"

void run_order_add(TaskContext* t);
void run_order_remove(TaskContext* t);
void run_order_clear();
// Null where a task left; each task's runPlace is its index.
const std::vector<TaskContext*>& run_order();
