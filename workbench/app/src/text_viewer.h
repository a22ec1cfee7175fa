// The program document until the editor registers: the file's text in a
// read-only view that can still show a line.
#pragma once
#include "shell_services.h"

namespace wb {

class TextViewers : public ProgramEditors {
 public:
  std::unique_ptr<ProgramDocument> Open(const std::string& path, DocType type) override;
  std::unique_ptr<ProgramDocument> Create(DocType type) override;
};

}  // namespace wb
