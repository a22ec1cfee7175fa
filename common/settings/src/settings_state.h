// Shared state of the settings functions (one per process).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace settings_detail {

inline constexpr unsigned kMaxText = 511;

struct State {
  State();
  void ResetValues();

  std::mutex mu;
  std::string file;
  std::vector<int> ints;
  std::vector<bool> bools;
  // Loaded or set texts; null means the row's default applies.
  std::vector<std::unique_ptr<std::u16string>> strs;
  // Replaced texts, kept so that texts handed out stay valid until settings_free.
  std::vector<std::unique_ptr<std::u16string>> retired;
  std::size_t nextInt = 0, nextBool = 0, nextStr = 0;
  // errno of the first write to the file that failed, until it is taken.
  int writeError = 0;
};

State& state();
bool ValidInt(int row);
bool ValidBool(int row);
bool ValidStr(int row);
bool WriteValue(State& s, const char* section, const char* key, const std::string& value);
std::u16string ReadText(const char* section, const char* key, const char16_t* def,
                        const std::string& file);

}  // namespace settings_detail
