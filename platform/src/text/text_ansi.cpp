// The ANSI code page and conversions through iconv. The code page comes from
// $QEL_ANSI_CP, else [Platform] AnsiCodePage of QEL.INI, else WINDOWS-1252.
// QEL.INI is read here with a small reader of its own: the INI module decodes
// ANSI files through this code, so using it would recurse.
#include "platform/path.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>

namespace plat {

namespace {

constexpr const char* kDefaultCodePage = "WINDOWS-1252";
constexpr const char* kUnicode = "UTF-16LE";

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// QEL.INI as plain 8-bit text: UTF-16 is narrowed, which is enough for the
// ASCII names of code pages.
std::string ReadQelIniText() {
    std::string raw;
    if (!ReadWholeFile(WindowsDirFile("QEL.INI"), raw)) return {};
    if (raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE') {
        std::string text;
        for (std::size_t i = 2; i + 1 < raw.size(); i += 2)
            text += raw[i + 1] == 0 && static_cast<unsigned char>(raw[i]) < 0x80 ? raw[i] : '?';
        return text;
    }
    if (raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    return raw;
}

std::string CodePageFromQelIni() {
    std::string text = ReadQelIniText();
    std::string_view rest = text;
    bool inPlatform = false;
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        std::string_view line = Trim(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        if (!line.empty() && line.front() == '[') {
            std::size_t close = line.find(']');
            inPlatform = IEquals(Trim(line.substr(1, close == std::string_view::npos ? close : close - 1)),
                                 "Platform");
            continue;
        }
        std::size_t eq = line.find('=');
        if (!inPlatform || eq == std::string_view::npos || !IEquals(Trim(line.substr(0, eq)), "AnsiCodePage"))
            continue;
        std::string_view value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

// "1252" names the Windows code page number.
std::string IconvName(std::string name) {
    bool digits = !name.empty();
    for (char c : name) digits = digits && c >= '0' && c <= '9';
    return digits ? "CP" + name : name;
}

bool IconvKnows(const std::string& name) {
    iconv_t cd = iconv_open(kUnicode, name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

std::string ChooseCodePage() {
    const char* env = std::getenv("QEL_ANSI_CP");
    std::string name = env && *env ? std::string(env) : CodePageFromQelIni();
    if (name.empty()) return kDefaultCodePage;
    name = IconvName(name);
    if (IconvKnows(name)) return name;
    std::fprintf(stderr, "QEL: unknown ANSI code page '%s', using %s\n", name.c_str(), kDefaultCodePage);
    return kDefaultCodePage;
}

// Per-thread conversion descriptors, opened on first use.
struct Converters {
    iconv_t toUnicode = reinterpret_cast<iconv_t>(-1);
    iconv_t fromUnicode = reinterpret_cast<iconv_t>(-1);
    ~Converters() {
        if (toUnicode != reinterpret_cast<iconv_t>(-1)) iconv_close(toUnicode);
        if (fromUnicode != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUnicode);
    }
};

Converters& ThreadConverters() {
    thread_local Converters c;
    if (c.toUnicode == reinterpret_cast<iconv_t>(-1)) {
        c.toUnicode = iconv_open(kUnicode, AnsiCodePage().c_str());
        c.fromUnicode = iconv_open(AnsiCodePage().c_str(), kUnicode);
    }
    return c;
}

// Runs iconv over the whole input. An unconvertible unit is skipped
// (skipUnit bytes, or a surrogate pair) and 'replacement' is written instead.
// Each byte must cost the same whether the code page defines it or not: the
// output only grows by doubling, and after a failure iconv is handed a small
// window of input, since a failing call can cost as much as the input it was
// handed; the window doubles again while the input converts cleanly.
std::string Convert(iconv_t cd, std::string_view in, std::size_t skipUnit, std::string_view replacement) {
    constexpr std::size_t kWindowAfterFailure = 64;
    std::string out;
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t used = 0;
    std::size_t window = in.size();
    while (srcLeft > 0) {
        const std::size_t take = std::min(window, srcLeft);
        std::size_t takeLeft = take;
        char* dst = out.data() + used;
        std::size_t dstLeft = out.size() - used;
        std::size_t r = iconv(cd, &src, &takeLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        srcLeft -= take - takeLeft;
        if (r != static_cast<std::size_t>(-1)) {
            window = take * 2;
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (errno == EINVAL && take < srcLeft) {   // a sequence cut by the window
            window = take * 2;
            continue;
        }
        std::size_t skip = skipUnit;
        if (skipUnit == 2 && srcLeft >= 4) {
            auto hi = static_cast<unsigned char>(src[1]);
            if (hi >= 0xD8 && hi <= 0xDB) skip = 4;
        }
        if (errno == EINVAL || skip > srcLeft) skip = srcLeft;
        if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
        out.replace(used, replacement.size(), replacement);
        used += replacement.size();
        src += skip;
        srcLeft -= skip;
        window = kWindowAfterFailure;
    }
    out.resize(used);
    return out;
}

// Windows code pages and ISO-8859 keep ASCII as it is: ASCII text needs no
// converter, and the engine's start (all ASCII) loads none.
bool KeepsAscii(std::string_view name) {
    auto starts = [name](std::string_view p) { return name.size() > p.size() && IEquals(name.substr(0, p.size()), p); };
    return starts("WINDOWS-125") || starts("CP125") || starts("ISO-8859-") || starts("ISO8859-") || IEquals(name, "UTF-8");
}

bool AllAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool AllAscii(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

const std::string& AnsiCodePage() {
    static const std::string name = ChooseCodePage();
    return name;
}

std::u16string AnsiToU16(std::string_view bytes) {
    static const bool keepsAscii = KeepsAscii(AnsiCodePage());
    if (keepsAscii && AllAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
    std::string raw = Convert(ThreadConverters().toUnicode, bytes, 1, std::string_view("?\0", 2));
    std::u16string out(raw.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                       (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
    return out;
}

std::string U16ToAnsi(std::u16string_view s) {
    static const bool keepsAscii = KeepsAscii(AnsiCodePage());
    if (keepsAscii && AllAscii(s)) return std::string(s.begin(), s.end());
    std::string raw(s.size() * 2, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        raw[2 * i] = static_cast<char>(s[i] & 0xFF);
        raw[2 * i + 1] = static_cast<char>(s[i] >> 8);
    }
    return Convert(ThreadConverters().fromUnicode, raw, 2, "?");
}

std::string AnsiToUtf8(std::string_view bytes) { return U16ToUtf8(AnsiToU16(bytes)); }

std::string Utf8ToAnsi(std::string_view s) { return U16ToAnsi(Utf8ToU16(s)); }

}  // namespace plat
