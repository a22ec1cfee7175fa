// The documents of the windows: 8-bit text in the editor control's line
// array. The profile document adds writing its text for the configurator.
#pragma once
#include <string>

#include "editor/source_doc_store.h"

namespace profedit {

class CVelimTextDoc : public editor::CSourceDocTemplMfc<char> {
 public:
  CVelimTextDoc() { m_bUnicode = false; }
};

class CProfEditDoc : public CVelimTextDoc {
 public:
  // Lines with a line feed between them and none after the last; a failure
  // has been shown.
  bool WriteProfileText(const std::string& path) const;
};

}  // namespace profedit
