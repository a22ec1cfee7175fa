// Partitions of PART.PAR (named programs get fixed-size records), the search
// paths of the settings and the host-lock password.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LoadedProgram;
struct TaskContext;

constexpr int kNoPartition = 255;

struct Partition {
  std::uint16_t varBytes, stackBytes, descBytes, codeBytes;
  std::uint16_t nameCount, taskSlots, firstName;
};

struct PartitionImage {
  std::vector<Partition> partitions;
  std::vector<std::u16string> names;  // upper case, by name-table index
  int totalTasks = 0;
};

// Checks and decodes a PART.PAR image; false with the start error text.
bool partition_parse(const std::vector<std::uint8_t>& file, int maxTasks, PartitionImage* out, std::string* error);
// The partition listing the program's name ("*" lists every name), or 255.
int partition_find(const PartitionImage& image, const std::u16string& programName);

bool PartParOnPymStart();
void PartParOnPymStop();
bool partitions_loaded();
int partition_of(const std::u16string& programName);
// The sizes of partition n of the loaded file (n below the partition count).
const Partition& partition_at(int n);

// Makes the reserved records of every partition; false after the start error.
bool partition_reserve(const PartitionImage& image);
// Reserved records, made by the start step for each partition; the ordinary
// allocators never hand them out. prog_reserve and task_reserve throw
// std::bad_alloc; task_reserve gives null when the task table is full.
LoadedProgram* prog_reserve(int partition, std::size_t codeBytes, std::size_t descBytes);
TaskContext* task_reserve(int partition, std::size_t varChars, std::size_t items, std::size_t stringChars);
// 0 with a free program record of the program's partition, else 1 (after the
// 718/719/720 warnings while partitions are loaded).
int partition_program_slot(const std::u16string& programName, std::size_t codeBytes, std::size_t descBytes,
                           LoadedProgram** out);
// 0 with a free task record of the program's partition large enough for it,
// else 1 (after the 721/722 warnings).
int partition_task_slot(const LoadedProgram* p, TaskContext** out);

// Directories of a ";"-separated list, empty entries skipped, "." for none.
std::vector<std::string> search_dirs(const std::string& list);
// 1 with the path of the first existing candidate, -2 when there is none.
int search_path_find(const std::string& list, const std::string& name, std::string* found);

// Host-lock password in XBUGFIX.INI, kept as a salted hash. Storing the empty
// text removes the password.
bool password_store(const std::string& password);
bool password_is_set();
bool password_verify(const std::string& password);
