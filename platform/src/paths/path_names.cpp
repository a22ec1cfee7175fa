// Pure string operations on paths; '\' and '/' are both separators.
#include "platform/path.h"

namespace plat {

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

std::size_t LastSep(std::string_view p) { return p.find_last_of("/\\"); }

}  // namespace

std::string NormalizeSeparators(std::string_view p) {
    std::string out(p);
    for (auto& c : out)
        if (c == '\\') c = '/';
    return out;
}

// ASCII letters only, whatever follows the colon: "c:x" counts.
bool HasDriveLetter(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// A name that starts with a separator drops 'dir': "a" and "\b" give "/b", while "a\" and "b" give
// "a/b".
std::string JoinPath(std::string_view dir, std::string_view name) {
    if (dir.empty() || (!name.empty() && IsSep(name.front()))) return NormalizeSeparators(name);
    std::string out = NormalizeSeparators(dir);
    if (out.back() != '/') out += '/';
    return out + NormalizeSeparators(name);
}

// No separator gives an empty string but "/a" gives "/", which keeps the root apart from a bare
// name; "a\b/c" gives "a/b".
std::string DirName(std::string_view p) {
    std::size_t sep = LastSep(p);
    if (sep == std::string_view::npos) return {};
    if (sep == 0) return "/";
    return NormalizeSeparators(p.substr(0, sep));
}

std::string BaseName(std::string_view p) {
    std::size_t sep = LastSep(p);
    return std::string(sep == std::string_view::npos ? p : p.substr(sep + 1));
}

// Searched in the base name, so "a.b/c" has none. The last dot counts and is kept: "x.tar.gz"
// gives ".gz", and ".rc" gives ".rc".
std::string Extension(std::string_view p) {
    std::string base = BaseName(p);
    std::size_t dot = base.rfind('.');
    return dot == std::string::npos ? std::string{} : base.substr(dot);
}

}  // namespace plat
