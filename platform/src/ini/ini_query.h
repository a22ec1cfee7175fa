// Reads shared by the Windows-style functions and the convenience forms.
// 'file' is the name as the caller gave it (see IniPath); its resolution is
// remembered, so a read of an unchanged file costs one stat. Values come
// back as the Windows functions give them: trimmed, with one pair of
// enclosing quotes removed.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace plat::ini {

// Reads of 'file' go to 'path' from now on (the file a write just made).
void NoteWritten(const std::string& file, const std::string& path);
// Between these, this thread's reads of 'file' answer from one reading of it.
void BeginReadBatch(const std::string& file);
void EndReadBatch();
bool QueryValue(const std::string& file, const std::string& section, const std::string& key,
                std::string& value);
std::vector<std::string> SectionNames(const std::string& file);
std::vector<std::string> KeyNames(const std::string& file, const std::string& section);
// "key=value" lines (a key without value alone); false when there is no section.
bool SectionLines(const std::string& file, const std::string& section, std::vector<std::string>& lines);
// Every key of a section with its value as QueryValue gives it.
std::vector<std::pair<std::string, std::string>> SectionPairs(const std::string& file, const std::string& section);
// GetPrivateProfileInt's reading of a value: leading decimal digits with an
// optional sign; no digits give 0.
int ParseIntValue(const std::string& value);

}  // namespace plat::ini
