// Records reserved at start for the partitions of PART.PAR and the task slots
// handed out of them.
#include <algorithm>
#include <new>

#include "engine/log.h"
#include "engine/start.h"
#include "engine/task.h"
#include "engine/text.h"
#include "partition.h"

namespace {

// Sizes as a program needs them: pointer tables and values; items and texts.
std::size_t var_block_bytes(const LoadedProgram& p) {
  return 4 * (p.varLengths.size() + p.arrayDescs.size()) + 2 * std::size_t(p.varChars);
}

std::size_t stack_block_bytes(const LoadedProgram& p) {
  return 2 * std::size_t(p.stringChars) + 10 * std::size_t(p.stackDepth);
}

bool reserve_partition(const Partition& part, int n) {
  int programs = std::min(part.taskSlots, part.nameCount);
  for (int i = 0; i < programs; ++i) prog_reserve(n, part.codeBytes, part.descBytes);
  for (int i = 0; i < part.taskSlots; ++i) {
    // Any program whose blocks fit the partition's byte sizes fits these.
    if (!task_reserve(n, part.varBytes / 2u, part.stackBytes / 10u, part.stackBytes / 2u))
      return startup_error("PART.PAR: Too many tasks");
  }
  return true;
}

}  // namespace

bool partition_reserve(const PartitionImage& image) {
  try {
    for (std::size_t i = 0; i < image.partitions.size(); ++i)
      if (!reserve_partition(image.partitions[i], static_cast<int>(i))) return false;
  } catch (const std::bad_alloc&) {
    return startup_error("Not enough memory");
  }
  return true;
}

int partition_task_slot(const LoadedProgram* p, TaskContext** out) {
  std::u16string name = prog_stamp_name(p);
  int n = partition_of(name);
  if (n == kNoPartition) return 1;
  const Partition& part = partition_at(n);
  std::string shown = utf8(name.c_str());
  bool fitsPart = var_block_bytes(*p) <= part.varBytes && stack_block_bytes(*p) <= part.stackBytes;
  for (TaskContext* t = g_free_list.head; t; t = t->next) {
    if (t->partition != n) continue;
    if (fitsPart) {
      *out = t;
      return 0;
    }
    log_warning("721 %s too big for partition", shown.c_str());
  }
  log_warning("722 No task slot for %s in partition", shown.c_str());
  return 1;
}
