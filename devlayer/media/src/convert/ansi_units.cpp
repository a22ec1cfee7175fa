// iconv per character; a descriptor per thread and direction, since a
// converter may run on any device thread.
#include "ansi_units.h"
#include <iconv.h>
#include "platform/text.h"

namespace ansi {

namespace {

// Owns one iconv descriptor; a copy would close it twice.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Whole input converted into at most 'room' bytes of output.
  bool Run(const void* in, size_t inBytes, char* out, size_t room, size_t* produced) {
    // iconv_open reports failure as -1, not null; every Run of this converter then fails.
    if (m_cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Returns to the initial shift state, so a call that failed midway cannot affect this one.
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(static_cast<const char*>(in));
    char* dst = out;
    size_t left = inBytes, space = room;
    if (iconv(m_cd, &src, &left, &dst, &space) == static_cast<size_t>(-1) || left != 0) return false;
    // Flushes any closing shift sequence of a stateful encoding, which counts in *produced.
    if (iconv(m_cd, nullptr, nullptr, &dst, &space) == static_cast<size_t>(-1)) return false;
    *produced = room - space;
    return true;
  }

 private:
  iconv_t m_cd;
};

}  // namespace

bool UnitOfByte(uint8_t byte, char16_t* unit) {
  // The code page is read at each thread's first call and kept for that thread.
  thread_local Converter cv("UTF-16LE", plat::AnsiCodePage().c_str());
  char out[8];
  size_t produced = 0;
  // A lone lead byte of a multibyte page fails as incomplete input. With windows-1252, byte 0x80
  // yields AC 20, joined below to 0x20AC.
  if (!cv.Run(&byte, 1, out, sizeof out, &produced) || produced != 2) return false;
  *unit = static_cast<char16_t>(static_cast<uint8_t>(out[0]) | (static_cast<uint8_t>(out[1]) << 8));
  return true;
}

bool BytesOfUnit(char16_t unit, std::string* bytes) {
  thread_local Converter cv(plat::AnsiCodePage().c_str(), "UTF-16LE");
  const uint8_t in[2] = {static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8)};
  char out[16];
  size_t produced = 0;
  // Half of a surrogate pair is invalid alone and fails here.
  if (!cv.Run(in, 2, out, sizeof out, &produced) || produced == 0) return false;
  bytes->assign(out, produced);
  return true;
}

}  // namespace ansi
