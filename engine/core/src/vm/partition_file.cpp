// PART.PAR: header, partition records, name table and the names.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/start.h"
#include "engine/files.h"
#include "partition.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace {

// The header holds the magic at 0, the partition count at 2, the name count at 4 and the task
// total at 6. Seven 16-bit fields fill 14 of a record's 15 bytes; the last is not read. With 2
// partitions the name table starts at 12 + 2 * 15 = 42.
constexpr std::size_t kHeader = 12, kRecord = 15;
constexpr std::uint16_t kMagic = 0x5050;

PartitionImage g_image;
bool g_loaded = false;

// Low byte first: 34 12 reads as 0x1234. There is no bounds check here, so callers must know that
// at + 1 lies inside f.
std::uint16_t u16_at(const std::vector<std::uint8_t>& f, std::size_t at) {
  return static_cast<std::uint16_t>(f[at] | f[at + 1] << 8);
}

bool fail(std::string* error, const char* text) {
  *error = text;
  return false;
}

std::u16string upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

bool read_names(const std::vector<std::uint8_t>& f, std::size_t table, std::size_t count, PartitionImage* out,
                std::string* error) {
  std::size_t strings = table + 2 * count;
  for (std::size_t i = 0; i < count; ++i) {
    // Offsets count from the end of the offset table: with the table at 42 and 3 names, offset 5
    // means byte 53.
    std::size_t at = strings + u16_at(f, table + 2 * i);
    if (at >= f.size()) {
      char text[64];
      std::snprintf(text, sizeof text, "PART.PAR invalid (name index=%zu)", i);
      return fail(error, text);
    }
    // A last name without a terminator runs to the end of the file.
    auto end = std::find(f.begin() + static_cast<std::ptrdiff_t>(at), f.end(), 0);
    if (end - (f.begin() + static_cast<std::ptrdiff_t>(at)) > 260) return fail(error, "PART.PAR invalid (strlen)");
    std::string name(f.begin() + static_cast<std::ptrdiff_t>(at), end);
    out->names.push_back(upper(plat::AnsiToU16(name)));
  }
  return true;
}

}  // namespace

bool partition_parse(const std::vector<std::uint8_t>& f, int maxTasks, PartitionImage* out, std::string* error) {
  *out = {};
  if (f.size() < kHeader) return fail(error, "OS error 38 reading PART.PAR header");
  if (u16_at(f, 0) != kMagic) return fail(error, "Invalid PART.PAR file (magic)");
  std::size_t parts = u16_at(f, 2), names = u16_at(f, 4);
  out->totalTasks = u16_at(f, 6);
  // Keeps every partition index below kNoPartition (255).
  if (parts >= 128) return fail(error, "PART.PAR: Too many partitions");
  std::size_t table = kHeader + kRecord * parts;
  // The table follows the records, so this one check covers reading both.
  if (f.size() < table + 2 * names) return fail(error, "OS error 38 reading PART.PAR");
  if (out->totalTasks > maxTasks) return fail(error, "PART.PAR requests too many task slots");
  for (std::size_t i = 0; i < parts; ++i) {
    std::size_t at = kHeader + kRecord * i;
    Partition p{u16_at(f, at),     u16_at(f, at + 2),  u16_at(f, at + 4), u16_at(f, at + 6),
                u16_at(f, at + 8), u16_at(f, at + 10), u16_at(f, at + 12)};
    // The sum is made as int, so it cannot wrap at 16 bits; partition_find indexes the names
    // relying on this check.
    if (p.firstName + p.nameCount > names) return fail(error, "PART.PAR invalid (name index)");
    out->partitions.push_back(p);
  }
  return read_names(f, table, names, out, error);
}

int partition_find(const PartitionImage& image, const std::u16string& programName) {
  std::u16string name = upper(programName);
  for (std::size_t i = 0; i < image.partitions.size(); ++i) {
    const Partition& p = image.partitions[i];
    // The first match wins, so a "*" in an earlier partition hides an exact name in a later one.
    for (std::size_t k = p.firstName; k < std::size_t(p.firstName) + p.nameCount; ++k)
      if (image.names[k] == name || image.names[k] == u"*") return static_cast<int>(i);
  }
  return kNoPartition;
}

bool PartParOnPymStart() {
  g_loaded = false;
  std::string path;
  // Without a PART.PAR the start goes on, with no partitions loaded.
  if (search_path_open(setting_row::SearchPaths_Par, "PART.PAR", &path) != 1) return true;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  if (!partition_parse(file, setting_int(setting_row::Task_MaxCount), &g_image, &error))
    return startup_error("%s", error.c_str());
  // Set only after a full parse, so a half-filled g_image is never searched by partition_of.
  g_loaded = true;
  return partition_reserve(g_image);
}

void PartParOnPymStop() {
  g_image = {};
  g_loaded = false;
}

bool partitions_loaded() { return g_loaded; }

int partition_of(const std::u16string& programName) {
  return g_loaded ? partition_find(g_image, programName) : kNoPartition;
}

// The reference is into g_image and ends with PartParOnPymStop.
const Partition& partition_at(int n) { return g_image.partitions[static_cast<std::size_t>(n)]; }
