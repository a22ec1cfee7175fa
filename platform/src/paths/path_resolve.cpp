// Case-preserving name resolution: the exact name first, then for each
// component that does not exist as spelled, a case-insensitive match in its
// directory. Several matches pick the smallest name in byte order, so the
// choice does not depend on directory order.
#include "platform/path.h"
#include "platform/text.h"

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>

namespace plat {

namespace {

bool Exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// The entry of 'dir' whose name equals 'name' without regard to case.
std::string MatchInDir(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string best;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry(e->d_name);
        if (IEquals(entry, name) && (best.empty() || entry < best)) best = entry;
    }
    ::closedir(d);
    return best;
}

std::string Child(const std::string& dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    return dir.back() == '/' ? dir + std::string(name) : dir + "/" + std::string(name);
}

// Resolves component by component; empty when one has no match.
std::string ResolveWalk(const std::string& norm) {
    std::string cur = norm.front() == '/' ? "/" : "";
    std::size_t pos = 0;
    while (pos < norm.size()) {
        std::size_t end = norm.find('/', pos);
        if (end == std::string::npos) end = norm.size();
        std::string_view comp(norm.data() + pos, end - pos);
        pos = end + 1;
        if (comp.empty()) continue;
        std::string exact = Child(cur, comp);
        if (comp == "." || comp == ".." || Exists(exact)) {
            cur = exact;
            continue;
        }
        std::string match = MatchInDir(cur, comp);
        if (match.empty()) return {};
        cur = Child(cur, match);
    }
    return cur;
}

}  // namespace

std::string AbsolutePath(std::string_view p) {
    std::filesystem::path named(NormalizeSeparators(p));
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(named, ec);
    return (ec ? named : absolute.lexically_normal()).string();
}

std::string ResolvePath(std::string_view p) {
    if (p.empty() || HasDriveLetter(p)) {
        errno = ENOENT;
        return {};
    }
    std::string norm = NormalizeSeparators(p);
    if (Exists(norm)) return norm;
    std::string found = ResolveWalk(norm);
    if (found.empty()) errno = ENOENT;
    return found;
}

std::string ResolveForCreate(std::string_view p) {
    if (p.empty() || HasDriveLetter(p)) {
        errno = ENOENT;
        return {};
    }
    std::string norm = NormalizeSeparators(p);
    if (Exists(norm)) return norm;
    std::string base = BaseName(norm);
    std::string dir = DirName(norm);
    if (!dir.empty()) {
        dir = ResolvePath(dir);
        if (dir.empty()) return {};
    }
    if (base.empty()) return dir;
    std::string match = MatchInDir(dir, base);
    return Child(dir, match.empty() ? base : match);
}

}  // namespace plat
