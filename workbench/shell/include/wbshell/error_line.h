// Build output lines that point into a source file, and the way from such a
// line to the editor: "<file>(<line>) ... Error: ..." opens or activates the
// file and puts the caret on the line.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "wbshell/doc_types.h"

namespace wb {

struct ErrorLine {
  int line = 0;          // as written, from 1 (0 when the text is no number)
  std::string program;   // the text before the first ".", then ".ks"
  std::string file;      // the text before the first "("
};

// Null for a line without "Error:".
std::optional<ErrorLine> ParseErrorLine(const std::string& text);
bool HasErrors(const std::vector<std::string>& lines);

// The open documents as the navigation sees them. Ids are the caller's.
class DocumentFinder {
 public:
  virtual ~DocumentFinder() = default;
  // The open document of the type that is 'file' (a path: the same file; a
  // bare name: the document of that file name, any case), or -1.
  virtual int FindOpen(DocType type, const std::string& file) = 0;
  // Opens a file as a document of the type; -1 when it cannot.
  virtual int Open(const std::string& path, DocType type) = 0;
  // Brings the document's frame to the top and selects the line (from 0).
  virtual void GotoLine(int document, int line) = 0;
};

// Follows an error line: the program's document (open or opened), else the
// named file as a function document; nothing when neither file exists.
// Relative names are taken from 'directory' (the project's, or the current
// directory when empty). False when the line leads nowhere.
bool GoToErrorLine(const std::string& text, const std::string& directory, DocumentFinder& documents);

}  // namespace wb
