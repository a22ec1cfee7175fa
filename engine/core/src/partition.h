// Partitions of PART.PAR (named programs get fixed-size records), the search
// paths of the settings and the host-lock password.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kNoPartition = 255;

struct Partition {
  std::uint16_t varBytes, stackBytes, descBytes, codeBytes;
  std::uint16_t nameCount, taskSlots, firstName;
};

struct PartitionImage {
  std::vector<Partition> partitions;
  std::vector<std::u16string> names;   // upper case, by name-table index
  int totalTasks = 0;
};

// Checks and decodes a PART.PAR image; false with the start error text.
bool partition_parse(const std::vector<std::uint8_t>& file, int maxTasks, PartitionImage* out, std::string* error);
// The partition listing the program's name ("*" lists every name), or 255.
int partition_find(const PartitionImage& image, const std::u16string& programName);

bool PartParOnPymStart();
void PartParOnPymStop();
int partition_of(const std::u16string& programName);

// Directories of a ";"-separated list, empty entries skipped, "." for none.
std::vector<std::string> search_dirs(const std::string& list);
// 1 with the path of the first existing candidate, -2 when there is none.
int search_path_find(const std::string& list, const std::string& name, std::string* found);
int search_path_open(int row, const std::string& name, std::string* found);

// Host-lock password in XBUGFIX.INI, kept as a salted hash. Storing the empty
// text removes the password.
bool password_store(const std::string& password);
bool password_is_set();
bool password_verify(const std::string& password);
