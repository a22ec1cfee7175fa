#include "nxch_uri.h"

#include "hub_utf8.h"

#include <charconv>
#include <cstring>

namespace hub {
namespace {

// The port of the leading digits (0 past 65535); *plain tells whether the
// digits were all there was.
std::uint16_t read_port(std::string_view digits, bool* plain) {
  unsigned long v = 0;
  *plain = false;
  for (char c : digits) {
    if (c < '0' || c > '9') return static_cast<std::uint16_t>(v);
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 0xFFFF) return 0;
  }
  *plain = true;
  return static_cast<std::uint16_t>(v);
}

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_ascii(std::string_view s) {
  std::uint64_t high = 0;
  std::size_t i = 0;
  std::uint64_t word;
  for (; i + 8 <= s.size(); i += 8) {
    std::memcpy(&word, s.data() + i, 8);
    high |= word;
  }
  // The rest as the last eight bytes, when there are eight.
  if (i < s.size() && s.size() >= 8) {
    std::memcpy(&word, s.data() + s.size() - 8, 8);
    high |= word;
    i = s.size();
  }
  for (; i < s.size(); ++i) high |= static_cast<unsigned char>(s[i]);
  return (high & 0x8080808080808080ull) == 0;
}

// A URI's text cut at its separators.
struct Pieces {
  std::string_view scheme, name, host, port;
  bool withScheme = false;
  bool withAt = false;
  bool withPort = false;
  bool ascii = true;
};

Pieces split(std::string_view text) {
  Pieces p;
  // The first '@', the first and the last ':': the library's searches
  // take many bytes a step where a loop takes one.
  auto found = [&](const void* hit) {
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
  };
  std::size_t at = found(std::memchr(text.data(), '@', text.size()));
  std::size_t c1 = found(std::memchr(text.data(), ':', text.size()));
  std::size_t c2 = c1 == std::string_view::npos ? c1 : found(memrchr(text.data(), ':', text.size()));
  p.ascii = is_ascii(text);
  p.withAt = at != std::string_view::npos;
  auto port = [&](std::size_t colon) {
    p.port = text.substr(colon + 1);
    p.withPort = true;
  };
  if (at != std::string_view::npos) {
    if (c1 != std::string_view::npos && c1 < at) {
      p.withScheme = true;
      p.scheme = text.substr(0, c1);
      p.name = text.substr(c1 + 1, at - c1 - 1);
      if (c2 > at) {
        p.host = text.substr(at + 1, c2 - at - 1);
        port(c2);
      } else {
        p.host = text.substr(at + 1);
      }
    } else if (c1 != std::string_view::npos) {
      p.name = text.substr(0, at);
      p.host = text.substr(at + 1, c1 - at - 1);
      port(c1);
    } else {
      p.name = text.substr(0, at);
      p.host = text.substr(at + 1);
    }
  } else if (c1 != std::string_view::npos && c2 != c1) {
    p.withScheme = true;
    p.scheme = text.substr(0, c1);
    p.host = text.substr(c1 + 1, c2 - c1 - 1);
    port(c2);
  } else if (c1 != std::string_view::npos && !all_digits(text.substr(c1 + 1))) {
    p.withScheme = true;
    p.scheme = text.substr(0, c1);
    p.host = text.substr(c1 + 1);
  } else if (c1 != std::string_view::npos) {
    p.host = text.substr(0, c1);
    port(c1);
  } else {
    p.host = text;
  }
  return p;
}

// Whether Rebuild would write the pieces back as they were read: ASCII
// (its own UTF-8), nothing cut, the scheme as written (none for a client),
// a name where an '@' was, a port's plain digits where its ':' was.
bool written_as_read(const Pieces& p, std::uint8_t scheme, std::uint16_t port, bool plainPort) {
  const std::string_view writtenScheme = SchemePrefix(scheme);
  return p.ascii && scheme != SCHEME_NONE && !p.host.empty() && p.host.size() <= kUriHostChars &&
         p.name.size() <= kUriNameUnits && p.withAt == !p.name.empty() &&
         (p.withScheme ? !writtenScheme.empty() && p.scheme == writtenScheme : scheme == SCHEME_CLIENT) &&
         (p.withPort ? port != 0 && p.port[0] != '0' && plainPort : port == 0);
}

}  // namespace

NXCHUri::NXCHUri(std::uint8_t scheme, std::string_view host, std::u16string_view name,
                 std::uint16_t port)
    : scheme_(scheme),
      name_(name.substr(0, kUriNameUnits)),
      host_(host.substr(0, kUriHostChars)),
      port_(port) {
  Rebuild();
}

void NXCHUri::AppendToName(std::u16string_view suffix) {
  name_ += suffix;
  if (name_.size() > kUriNameUnits) name_.resize(kUriNameUnits);
  Rebuild();
}

bool NXCHUri::StripSuffix(std::u16string_view suffix) {
  if (name_.size() < suffix.size() || name_.compare(name_.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  name_.resize(name_.size() - suffix.size());
  Rebuild();
  return true;
}

bool NXCHUri::operator==(const NXCHUri& other) const {
  return scheme_ == other.scheme_ && name_ == other.name_ && host_ == other.host_;
}

std::u16string NXCHUri::Text() const { return FromUtf8(text_); }

void NXCHUri::Clear() {
  scheme_ = SCHEME_NONE;
  name_.clear();
  host_.clear();
  port_ = 0;
  text_.clear();
}

void NXCHUri::Rebuild() {
  text_.clear();
  if (host_.empty() || scheme_ == SCHEME_NONE) return;
  if (const std::string_view prefix = SchemePrefix(scheme_); !prefix.empty()) text_.append(prefix).push_back(':');
  if (!name_.empty()) {
    ToUtf8(text_, name_);
    text_ += '@';
  }
  // Each byte of the host is a unit of its own, as it always was.
  if (is_ascii(host_)) text_ += host_;
  else ToUtf8(text_, std::u16string(host_.begin(), host_.end()));
  if (port_ != 0) {
    char digits[8] = {':'};
    char* end = std::to_chars(digits + 1, digits + sizeof digits, port_).ptr;
    text_.append(digits, end);
  }
}

void NXCHUri::Parse(std::string_view text) {
  Pieces p = split(text);
  scheme_ = p.withScheme ? SchemeFromWord(p.scheme) : static_cast<std::uint8_t>(SCHEME_CLIENT);
  FromUtf8(name_, p.name);
  if (name_.size() > kUriNameUnits) name_.resize(kUriNameUnits);
  AssignUpTo(host_, p.host, kUriHostChars);
  bool plainPort = false;
  port_ = read_port(p.port, &plainPort);
  if (written_as_read(p, scheme_, port_, plainPort)) AssignUpTo(text_, text, text.size());
  else Rebuild();
}

}  // namespace hub
