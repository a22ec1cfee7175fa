// A small plug-in for the compiler tests: three functions, an entry and an
// exit function. Built with BAD_CHECK its second row carries a wrong name
// check value.
#include <cstdint>
#include <cstring>

namespace {

struct Row {
  std::int32_t kind;
  const char* name;
  std::uint32_t check;
};

#ifdef BAD_CHECK
constexpr std::uint32_t kTwiceCheck = 0x1234;
#else
constexpr std::uint32_t kTwiceCheck = 0x8B64;  // Fletcher-16 of "rt_twice"
#endif

const Row kRows[] = {
    {-2, "rt_start", 0x8F76},
    {1, "rt_twice", kTwiceCheck},
    {-1, "rt_join", 0xF1F7},
    {0, "rt_ver", 0x1394},
    {-3, "rt_stop", 0x330E},
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t RLLAPIVersion() { return 2; }
__attribute__((visibility("default"))) std::int32_t IsUnicode() { return 0; }
__attribute__((visibility("default"))) void RLLExit() {}

__attribute__((visibility("default"))) std::int32_t RLLInfo(const void*, std::uint16_t* count,
                                                           const Row** table, char* version) {
  *count = sizeof kRows / sizeof kRows[0];
  *table = kRows;
  std::strcpy(version, "1.2.3");
  return 0;
}
}
