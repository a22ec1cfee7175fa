/*
 * Keeps an INI file as UTF-8 lines and turns it back into bytes after edits. Parse picks the
 * encoding and the line ending, splits the text into lines_ and has Index build the sections,
 * entries and lookup maps from them. An edit finds its line numbers through that index, changes
 * lines_ and runs Index again before returning, because one inserted or erased line shifts the
 * numbers of those after it. Pointers from FindSection and FindEntry lead into the index, so they
 * are dead after the next rebuild.
 */
#include "ini_doc.h"

#include "platform/text.h"

namespace plat::ini {

// The result is a view into the caller's characters and must not outlive them. Text of blanks
// alone gives an empty view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

namespace {

std::string DecodeUtf16(std::string_view bytes) {
    // Two bytes make one unit, so an odd last byte is dropped: 5 bytes give 2 units.
    std::u16string text(bytes.size() / 2, u'\0');
    // The low byte comes first: 0x41 0x00 gives u'A'. The casts to unsigned char keep bytes from
    // 0x80 up from being sign-extended into the other half.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(static_cast<unsigned char>(bytes[2 * i]) | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return U16ToUtf8(text);
}

std::string EncodeUtf16(std::string_view text) {
    std::u16string wide = Utf8ToU16(text);
    // Parse knows UTF-16 by these two bytes alone; without them the next read would take the file
    // for ANSI.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : wide) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

}  // namespace

Document Document::Parse(std::string_view bytes) {
    Document doc;
    std::string text;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        doc.encoding_ = Encoding::Utf16;
        text = DecodeUtf16(bytes.substr(2));
    } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encoding_ = Encoding::Utf8;
        text = bytes.substr(3);
    } else {
        text = AnsiToUtf8(bytes);
    }
    std::size_t nl = text.find('\n');
    // The first line end decides for the whole document: "a\nb\r\n" sets "\n", and Serialize then
    // writes "\n" after both lines. Text without a line end keeps the default "\r\n".
    if (nl != std::string::npos && (nl == 0 || text[nl - 1] != '\r')) doc.eol_ = "\n";
    std::string_view rest = text;
    // A final line end adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    while (!rest.empty()) {
        nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        doc.lines_.emplace_back(line);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    }
    doc.Index();
    return doc;
}

std::string Document::Serialize() const {
    std::string text;
    // Each line gets a line end, so a file whose last line had none gains one when written.
    for (const auto& line : lines_) text += line + eol_;
    switch (encoding_) {
    case Encoding::Utf16: return EncodeUtf16(text);
    case Encoding::Utf8: return "\xEF\xBB\xBF" + text;
    case Encoding::Ansi: break;
    }
    return Utf8ToAnsi(text);
}

// Rebuilds everything from lines_. Repeated sections and keys all stay in the vectors in file
// order, while the maps, filled with emplace, keep the position of the first, which is what the
// finders return.
void Document::Index() {
    sections_.clear();
    sectionIndex_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view t = Trim(lines_[i]);
        if (t.empty() || t.front() == ';') continue;
        if (t.front() == '[') {
            // A section reaches up to the next header, so blank lines and comments just above that
            // header belong to the section before it and move or go with it.
            if (!sections_.empty()) sections_.back().end = i;
            std::size_t close = t.find(']');
            Section s;
            // For "[abc] x" the bracket is at 4, and 3 characters give "abc". Without a closing
            // bracket npos is passed on and the rest of the line is the name.
            s.name = Trim(t.substr(1, close == std::string_view::npos ? close : close - 1));
            s.header = i;
            // The size before push_back is the position the new section is about to get.
            sectionIndex_.emplace(Lower(s.name), sections_.size());
            sections_.push_back(std::move(s));
            continue;
        }
        if (sections_.empty()) continue;
        Section& s = sections_.back();
        std::size_t eq = t.find('=');
        Entry e;
        // Only the first '=' splits: "a = b=c" gives key "a" and value "b=c". Without one, npos
        // makes the whole line the key.
        e.key = Trim(t.substr(0, eq));
        e.hasValue = eq != std::string_view::npos;
        if (e.hasValue) e.value = Trim(t.substr(eq + 1));
        e.line = i;
        s.keys.emplace(Lower(e.key), s.entries.size());
        s.entries.push_back(std::move(e));
    }
    if (!sections_.empty()) sections_.back().end = lines_.size();
}

const Section* Document::FindSection(std::string_view name) const {
    auto it = sectionIndex_.find(Lower(Trim(name)));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const Entry* Document::FindEntry(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    auto it = s->keys.find(Lower(Trim(key)));
    return it == s->keys.end() ? nullptr : &s->entries[it->second];
}

// Leaves the index stale; the caller has to run Index afterwards.
void Document::AppendSection(std::string_view section, const std::vector<std::string>& lines) {
    lines_.push_back("[" + std::string(section) + "]");
    lines_.insert(lines_.end(), lines.begin(), lines.end());
}

bool Document::Set(std::string_view section, std::string_view key, std::string_view value) {
    const Section* s = FindSection(section);
    std::string line = std::string(Trim(key)) + "=" + std::string(value);
    if (!s) {
        AppendSection(Trim(section), {line});
    } else if (const Entry* e = FindEntry(section, key)) {
        // An existing key keeps its spelling, but the line is written anew: "Name = 1" set to 2
        // becomes "Name=2". The comparison below is on the whole line, so setting 1 there also
        // counts as a change, to "Name=1".
        std::string updated = e->key + "=" + std::string(value);
        if (lines_[e->line] == updated) return false;
        lines_[e->line] = updated;
    } else {
        std::size_t at = s->entries.empty() ? s->header + 1 : s->entries.back().line + 1;
        lines_.insert(lines_.begin() + std::ptrdiff_t(at), line);
    }
    Index();
    return true;
}

bool Document::SetLast(std::string_view section, std::string_view key, std::string_view value) {
    const Section* s = FindSection(section);
    std::string folded = Lower(Trim(section));
    std::size_t named = 0;
    for (const auto& each : sections_) named += Lower(each.name) == folded;
    // Moving the first of several same-named sections to the end would make another one the first,
    // and reads would then answer from that one.
    if (named > 1) return Set(section, key, value);
    const Entry* e = FindEntry(section, key);
    // Built before any line moves, while the entry's line number and spelling still hold.
    std::string line = (e ? e->key : std::string(Trim(key))) + "=" + std::string(value);
    if (e && s == &sections_.back() && e->line + 1 == lines_.size()) {
        if (lines_.back() == line) return false;
        lines_.back() = line;
        Index();
        return true;
    }
    std::vector<std::string> block{"[" + std::string(Trim(section)) + "]"};
    if (s) {
        std::string foldedKey = Lower(Trim(key));
        // The section is copied out before its lines are erased below, and its comments travel
        // along.
        block.assign(lines_.begin() + std::ptrdiff_t(s->header), lines_.begin() + std::ptrdiff_t(s->end));
        for (auto it = s->entries.rbegin(); it != s->entries.rend(); ++it)
            if (Lower(it->key) == foldedKey) block.erase(block.begin() + std::ptrdiff_t(it->line - s->header));
        lines_.erase(lines_.begin() + std::ptrdiff_t(s->header), lines_.begin() + std::ptrdiff_t(s->end));
    }
    while (block.size() > 1 && Trim(block.back()).empty()) block.pop_back();
    block.push_back(line);
    lines_.insert(lines_.end(), block.begin(), block.end());
    Index();
    return true;
}

bool Document::DeleteKey(std::string_view section, std::string_view key) {
    const Section* s = FindSection(section);
    if (!s) return false;
    std::string folded = Lower(Trim(key));
    std::vector<std::size_t> doomed;
    for (const auto& e : s->entries)
        if (Lower(e.key) == folded) doomed.push_back(e.line);
    // Erased from the bottom up, so the line numbers still to come are not shifted.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) lines_.erase(lines_.begin() + std::ptrdiff_t(*it));
    if (doomed.empty()) return false;
    Index();
    return true;
}

bool Document::DeleteSection(std::string_view section) {
    std::string folded = Lower(Trim(section));
    bool changed = false;
    // Every section of this name goes, last first, so that header and end of the earlier ones stay
    // right without a new index in between.
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
        if (Lower(it->name) != folded) continue;
        lines_.erase(lines_.begin() + std::ptrdiff_t(it->header), lines_.begin() + std::ptrdiff_t(it->end));
        changed = true;
    }
    if (changed) Index();
    return changed;
}

bool Document::ReplaceSection(std::string_view section, const std::vector<std::string>& lines) {
    const Section* s = FindSection(section);
    if (!s) {
        AppendSection(Trim(section), lines);
    } else {
        // The header line stays as written; everything below it goes, comments included. Where the
        // name repeats, only the first section is replaced.
        auto first = lines_.begin() + std::ptrdiff_t(s->header + 1);
        lines_.erase(first, lines_.begin() + std::ptrdiff_t(s->end));
        lines_.insert(lines_.begin() + std::ptrdiff_t(s->header + 1), lines.begin(), lines.end());
    }
    Index();
    return true;
}

}  // namespace plat::ini
