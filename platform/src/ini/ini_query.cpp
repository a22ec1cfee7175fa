/*
 * Answers INI reads by file name. Each query gets its document from LoadForRead, which tries this
 * thread's open batches, then the path remembered for the name, and only then resolves the name
 * afresh. The remembered paths are shared by all threads under a lock, while batches belong to one
 * thread and must be begun and ended in pairs. Results are copied out, so callers hold nothing
 * that points into a document.
 */
#include "ini_query.h"

#include "ini_store.h"
#include "platform/ini.h"
#include "platform/path.h"

#include <mutex>
#include <unordered_map>

namespace plat::ini {

namespace {

// Both ends must carry the same quote, and only one pair goes: "'a'" in double quotes gives 'a'
// with its single quotes. A lone quote character stays.
std::string StripQuotes(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The resolved path of each file name read or written so far; a name whose
// path no longer reads is resolved again.
struct ResolvedNames {
    std::mutex lock;
    std::unordered_map<std::string, std::string> paths;

    static std::string Key(const std::string& file) {
        // A bare name is looked up relative to WindowsDir(), so that directory is part of its key;
        // were it to change, the old path would no longer be found. A name with a slash is its own
        // key.
        return file.find_first_of("/\\") == std::string::npos ? WindowsDir() + "\n" + file : file;
    }
    std::string Find(const std::string& key) {
        std::lock_guard<std::mutex> guard(lock);
        auto it = paths.find(key);
        return it == paths.end() ? std::string{} : it->second;
    }
    void Note(const std::string& key, const std::string& path) {
        std::lock_guard<std::mutex> guard(lock);
        // Keeps the map bounded. Dropping all of it costs only a fresh resolution of each name.
        if (paths.size() >= 256) paths.clear();
        paths[key] = path;
    }
};

ResolvedNames& Names() {
    static ResolvedNames names;
    return names;
}

// The files this thread's read batches hold, innermost last, each as its
// name key and the document read when the batch began.
thread_local std::vector<std::pair<std::string, std::shared_ptr<const Document>>> t_batches;

std::shared_ptr<const Document> LoadForRead(const std::string& file) {
    std::string key = ResolvedNames::Key(file);
    // A batch whose file could not be read holds a null document and is passed over, so such a
    // file is tried again on each read.
    for (auto it = t_batches.rbegin(); it != t_batches.rend(); ++it)
        if (it->second && it->first == key) return it->second;
    std::string path = Names().Find(key);
    if (!path.empty())
        if (auto doc = Load(path)) return doc;
    path = IniPath(file);
    auto doc = Load(path);
    // Only a path that has just been read is remembered; a failed one would gain nothing.
    if (doc) Names().Note(key, path);
    return doc;
}

}  // namespace

void NoteWritten(const std::string& file, const std::string& path) { Names().Note(ResolvedNames::Key(file), path); }

void BeginReadBatch(const std::string& file) {
    // Loaded before the push, so a nested batch on the same file shares the outer one's document.
    // A failed load is pushed as well, which keeps the matching EndReadBatch from popping someone
    // else's batch.
    std::shared_ptr<const Document> doc = LoadForRead(file);
    t_batches.emplace_back(ResolvedNames::Key(file), std::move(doc));
}

// Needs an open batch on this same thread; pop_back on an empty vector is undefined.
void EndReadBatch() { t_batches.pop_back(); }

// On false 'value' is left as it was. A key without '=' is found and gives an empty value.
bool QueryValue(const std::string& file, const std::string& section, const std::string& key,
                std::string& value) {
    auto doc = LoadForRead(file);
    const Entry* e = doc ? doc->FindEntry(section, key) : nullptr;
    if (!e) return false;
    value = StripQuotes(e->value);
    return true;
}

std::vector<std::string> SectionNames(const std::string& file) {
    std::vector<std::string> names;
    if (auto doc = LoadForRead(file))
        for (const auto& s : doc->Sections()) names.push_back(s.name);
    return names;
}

std::vector<std::string> KeyNames(const std::string& file, const std::string& section) {
    std::vector<std::string> names;
    auto doc = LoadForRead(file);
    if (const Section* s = doc ? doc->FindSection(section) : nullptr)
        for (const auto& e : s->entries) names.push_back(e.key);
    return names;
}

bool SectionLines(const std::string& file, const std::string& section, std::vector<std::string>& lines) {
    lines.clear();
    auto doc = LoadForRead(file);
    const Section* s = doc ? doc->FindSection(section) : nullptr;
    if (!s) return false;
    // Quotes are kept here, unlike in SectionPairs, and repeated keys each give a line.
    for (const auto& e : s->entries) lines.push_back(e.hasValue ? e.key + "=" + e.value : e.key);
    return true;
}

std::vector<std::pair<std::string, std::string>> SectionPairs(const std::string& file, const std::string& section) {
    std::vector<std::pair<std::string, std::string>> pairs;
    auto doc = LoadForRead(file);
    if (const Section* s = doc ? doc->FindSection(section) : nullptr)
        for (const auto& e : s->entries) pairs.emplace_back(e.key, StripQuotes(e.value));
    return pairs;
}

int ParseIntValue(const std::string& value) {
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    // Unsigned, so that too many digits wrap around instead of overflowing a signed int:
    // "4294967297" gives 1. "-12abc" stops at 'a' and gives -12.
    unsigned int n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) n = n * 10 + unsigned(value[i] - '0');
    return static_cast<int>(negative ? 0u - n : n);
}

}  // namespace plat::ini
