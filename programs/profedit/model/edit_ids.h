// Edit Multiple IDs without its window: the technologies, resource
// categories, device counts and key names of the saved profile text, and
// one key set to one value over a range of devices through a line setter.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace profedit {

inline constexpr const char kAllTechnologies[] = "All";

struct DeviceRange {
  bool all = true;
  int start = 0;
  int end = 0;
};

class CEditIdsModel {
 public:
  // Sets one profile line: the device entry's path and the whole line.
  using LineSetter = std::function<bool(const std::string& path, const std::string& line)>;

  // Reads the profile text; false after a message (the dialog must not open).
  bool Start(const std::string& path);

  const std::vector<std::string>& Resources() const { return m_resources; }
  // Every technology found, in the device layer's table order.
  const std::vector<std::string>& Technologies() const { return m_technologies; }
  // The resource's technologies, then "All".
  std::vector<std::string> TechnologiesOf(const std::string& resource) const;
  // The key names the given technologies' devices have, each once, sorted.
  std::vector<std::string> KeyNamesOf(const std::vector<std::string>& technologies) const;
  // The technology's device count, -1 when the profile has none.
  int DevCount(const std::string& technology) const;

  // One technology's devices.
  bool ApplyTechnology(const std::string& technology, const DeviceRange& range, const std::string& key,
                       const std::string& value, const LineSetter& set) const;
  // Every technology of the list that belongs to the resource; a range
  // counts the devices on from one technology to the next.
  bool ApplyResource(const std::vector<std::string>& technologies, const std::string& resource,
                     const DeviceRange& range, const std::string& key, const std::string& value,
                     const LineSetter& set) const;

 private:
  bool ReadTechCount();
  bool FillTechnologies();
  bool AddResourceOfTech(const std::string& technology);
  void OrderTechnologies();
  int CheckedDevCount(const std::string& technology, const char* during) const;

  std::string m_path;
  std::vector<std::string> m_lines;
  std::size_t m_techCountLine = 0;
  int m_techCount = 0;
  std::vector<std::string> m_technologies;
  std::vector<std::string> m_resources;
};

}  // namespace profedit
