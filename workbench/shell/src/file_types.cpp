/*
 * Registers the workbench's document types with the desktop for the current user. DocTypes
 * supplies the entries for two generated files, a MIME package and a desktop entry, which go under
 * the user's data folder; then the MIME cache is refreshed. RegisterFileTypes writes both files
 * each time and reports failure, while UpdateFileTypes writes only what differs and stays silent.
 */
#include "wbshell/file_types.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/path.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "wbshell/doc_types.h"

namespace wb {
namespace {

// The longest wait for the cache tool, in milliseconds, so a slow tool holds the caller for ten
// seconds at most.
constexpr DWORD kCacheUpdateMs = 10000;

// The apostrophe needs no escape here because the attributes in MimePackage are in double quotes.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A desktop entry's Exec argument: quoted, with the characters the
// desktop entry format reserves escaped.
std::string ExecQuote(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The glob ignores case, so the entry for ".FLX" also covers "a.flx".
std::string MimePackage() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const DocTypeInfo& t : DocTypes()) {
    std::string ext = t.extension;
    xml += "  <mime-type type=\"" + std::string(t.mimeType) + "\">\n";
    xml += "    <comment>" + XmlEscape(t.name) + "</comment>\n";
    xml += "    <glob pattern=\"*" + XmlEscape(ext) + "\" case-sensitive=\"false\"/>\n";
    xml += "  </mime-type>\n";
  }
  return xml + "</mime-info>\n";
}

// "%F" stands outside the quoted program path, since the desktop replaces it with the list of
// chosen files. Each MIME type ends in ";", the last one too, as desktop entry lists expect.
std::string DesktopEntry(const std::string& program) {
  std::string types;
  for (const DocTypeInfo& t : DocTypes()) types += std::string(t.mimeType) + ";";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=workbench\n"
         "Comment=QEL development environment\n"
         "Exec=" + ExecQuote(program) + " %F\n"
         "Terminal=false\n"
         "Categories=Development;IDE;\n"
         "MimeType=" + types + "\n";
}

struct TypeFile {
  std::string dir, name, text;
};

// The MIME package and the desktop entry under the user's data folder.
std::vector<TypeFile> TypeFiles(const std::string& data, const std::string& program) {
  return {{plat::JoinPath(data, "mime/packages"), "qel-workbench.xml", MimePackage()},
          {plat::JoinPath(data, "applications"), "qel-workbench.desktop", DesktopEntry(program)}};
}

bool WriteInto(const TypeFile& file) {
  std::error_code ec;
  // The error code only keeps this call from throwing. If the folder could not be made, the write
  // below fails and gives the result.
  std::filesystem::create_directories(file.dir, ec);
  return plat::WriteFileAtomic(plat::JoinPath(file.dir, file.name), file.text);
}

// Compares the whole text, so a moved program or a changed type table makes the file count as out
// of date. A file that cannot be read counts the same way.
bool Holds(const TypeFile& file) {
  std::string text;
  return plat::ReadWholeFile(plat::JoinPath(file.dir, file.name), text) && text == file.text;
}

// The cache is a convenience of the desktop: without the tool the package
// is still found by the next full update.
void RefreshMimeCache(const std::string& mimeDir) {
  HANDLE tool = plat::Spawn({"update-mime-database", mimeDir});
  if (!tool) return;
  // The result of the wait is not used: on a timeout the tool may go on running, and closing the
  // handle only gives up this side's hold on it.
  WaitForSingleObject(tool, kCacheUpdateMs);
  CloseHandle(tool);
}

}  // namespace

// XDG_DATA_HOME counts only as an absolute path; otherwise the usual folder under HOME is used. An
// empty result means neither is set, and both callers then write nothing.
std::string UserDataDir() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share";
  return {};
}

// Stops at the first file that cannot be written, so the package may be in place without the
// desktop entry. The cache is refreshed only after both succeed.
bool RegisterFileTypes(const std::string& program) {
  std::string data = UserDataDir();
  if (data.empty()) return false;
  for (const TypeFile& file : TypeFiles(data, program))
    if (!WriteInto(file)) return false;
  RefreshMimeCache(plat::JoinPath(data, "mime"));
  return true;
}

void UpdateFileTypes(const std::string& program) {
  std::string data = UserDataDir();
  if (data.empty()) return;
  bool written = false;
  for (const TypeFile& file : TypeFiles(data, program))
    if (!Holds(file)) written |= WriteInto(file);
  if (written) RefreshMimeCache(plat::JoinPath(data, "mime"));
}

}  // namespace wb
