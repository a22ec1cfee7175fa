// One INI file in memory: its lines (as UTF-8), its encoding and line ending,
// and an index of sections and keys. Edits change the lines and rebuild the
// index, so comments, blank lines and the order of everything else survive a
// rewrite. Lines starting with ';' are comments; lines before the first
// section belong to no section; a line without '=' inside a section is a key
// without a value. The first of several same-named sections or keys is the
// one that is read.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat::ini {

enum class Encoding { Ansi, Utf16, Utf8 };

// Blanks and tabs off both ends, as names and values are read.
std::string_view Trim(std::string_view s);

struct Entry {
    std::string key;     // trimmed
    std::string value;   // trimmed, quotes kept
    bool hasValue = false;
    std::size_t line = 0;
};

struct Section {
    std::string name;
    std::size_t header = 0;   // line of "[name]"
    std::size_t end = 0;      // one past its last line
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> keys;   // folded key -> first entry
};

class Document {
public:
    Document() = default;
    // From the file's bytes: UTF-16LE with BOM, UTF-8 with BOM, else ANSI.
    static Document Parse(std::string_view bytes);
    // The file's bytes in the encoding it was read in.
    std::string Serialize() const;

    const std::vector<Section>& Sections() const { return sections_; }
    const Section* FindSection(std::string_view name) const;
    const Entry* FindEntry(std::string_view section, std::string_view key) const;

    // Edits; each returns whether the document changed.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);
    bool ReplaceSection(std::string_view section, const std::vector<std::string>& lines);
    // As Set, leaving the key as the file's last line (its section moves to
    // the end, the key to the end of its section), so that later changes of
    // its value touch no other line. A section named more than once stays
    // where it is (the first is the one read).
    bool SetLast(std::string_view section, std::string_view key, std::string_view value);

    Encoding GetEncoding() const { return encoding_; }

private:
    void Index();
    void AppendSection(std::string_view section, const std::vector<std::string>& lines);

    Encoding encoding_ = Encoding::Ansi;
    std::string eol_ = "\r\n";
    std::vector<std::string> lines_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_;   // folded name -> first
};

}  // namespace plat::ini
