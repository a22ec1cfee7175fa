// One hub URI: [scheme:][name@]host[:port]. The written text is rebuilt
// after every change; parsed text already in that form is kept as read.
#pragma once
#include "hub_protocol.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hub {

class NXCHUri {
 public:
  NXCHUri() = default;
  NXCHUri(std::uint8_t scheme, std::string_view host, std::u16string_view name, std::uint16_t port);

  std::uint8_t Scheme() const { return scheme_; }
  const std::u16string& Name() const { return name_; }
  const std::string& Host() const { return host_; }
  std::uint16_t Port() const { return port_; }
  std::u16string Text() const;
  // The written text as it goes on the wire.
  const std::string& TextUtf8() const { return text_; }

  void AppendToName(std::u16string_view suffix);
  // Removes the suffix when the name ends with it.
  bool StripSuffix(std::u16string_view suffix);
  // Scheme, name and host; the port is not compared.
  bool operator==(const NXCHUri& other) const;

  // As a new URI; the strings keep their storage.
  void Clear();
  // Reads the UTF-8 text of a URI (see the grammar above).
  void Parse(std::string_view text);

 private:
  void Rebuild();

  std::uint8_t scheme_ = SCHEME_NONE;
  std::u16string name_;
  std::string host_;
  std::uint16_t port_ = 0;
  std::string text_;
};

}  // namespace hub
