/*
 * Turns the text of a project file into a ProjectFile and back. The format has no index, so both
 * directions must go through the same sequence: header, entry list, compiler page, runtime page,
 * environment. A marker line ends the header and the list. Errors leave the reader as
 * ArchiveError.
 */
#include "wbproject/project_file.h"

#include "platform/text.h"
#include "wbhelpers/archive.h"
#include "wbhelpers/project_files.h"
#include "wbhelpers/text_lines.h"
#include "wboptions/page_environment.h"

namespace wb {
namespace {

constexpr const char kEndObject[] = "-endobj-";

void ReadHeader(TextLineReader& in, ProjectFile& out) {
  for (std::string line; (line = in.ReadLine()) != kEndObject;) {
    // Header lines may come in any order, but an unknown key rejects the file.
    auto [key, value] = SplitKeyValue(line);
    if (key == "strFileVersion")
      out.strFileVersion = value;
    else if (key == "szSettingsFilename")
      out.szSettingsFilename = value;
    else if (key == "szProjectBaseName")
      out.szProjectBaseName = value;
    else
      throw ArchiveError(kArchiveInvalidFormat);
  }
}

void ReadList(TextLineReader& in, const std::string& path, ProjectFile& out) {
  for (;;) {
    std::string line;
    try {
      line = in.ReadLine();
    } catch (const ArchiveError& e) {
      ReportArchiveError(e, true, path, "ProjectDoc1");
      throw;
    }
    if (line == kEndObject) return;
    if (line.empty()) throw ArchiveError(kArchiveEndOfFile);
    // Entries are appended, so the caller must pass a fresh object.
    out.entries.push_back(std::move(line));
  }
}

}  // namespace

ProjectFile::ProjectFile() {
  compilerPage.strCompile = "compiler.EXE";
  runtimePage.strCompile = "engine.EXE";
}

void ReadProjectFile(std::string_view bytes, const std::string& path, ProjectFile& out) {
  TextLineReader in(bytes);
  in.DetectBom();
  ReadHeader(in, out);
  CPageEnvironment environment;
  // The environment section needs the version before it is read. Its values are dropped at the end
  // of this function, and writing puts out a default one.
  environment.SetFileVersion(out.strFileVersion);
  ReadList(in, path, out);
  out.compilerPage.Serialize(in, path);
  out.runtimePage.Serialize(in, path);
  environment.Serialize(in, path);
}

std::string WriteProjectFile(const ProjectFile& project) {
  TextLineWriter out;
  // The current version is written whatever strFileVersion holds.
  out.WriteLine("strFileVersion=" + std::to_string(kProjectFileVersion));
  out.WriteLine("szSettingsFilename=" + project.szSettingsFilename);
  out.WriteLine("szProjectBaseName=" + project.szProjectBaseName);
  out.WriteLine(kEndObject);
  for (const std::string& entry : project.entries)
    if (plat::Lower(entry).find(".flw") == std::string::npos) out.WriteLine(entry);
  out.WriteLine(kEndObject);
  project.compilerPage.Serialize(out);
  project.runtimePage.Serialize(out);
  CPageEnvironment().Serialize(out);
  return out.bytes();
}

}  // namespace wb
