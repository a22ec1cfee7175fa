// printf with the Windows conventions. A text argument has the width of the
// format unless its conversion is upper case (%S, %C: the other width) or
// carries 'h' (8-bit) or 'l'/'w' (16-bit). As on Windows, 'l' on an integer
// means a 32-bit value; 'll' and 'I64' take 64 bits, 'z', 't' and 'I' the
// pointer size. %p prints the pointer as 16 upper-case hex digits. %n is not
// supported and writes nothing. 8-bit texts pass through byte for byte; they
// are converted as UTF-8 only when they cross widths. Text widths and
// precisions count characters.
#include "platform/text.h"

#include <cstdio>
#include <string>

namespace plat {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Widths and precisions of 8-bit texts count characters, not UTF-8 bytes,
// so texts line up as they do in a single-byte code page.
std::size_t CharCount(const std::string& s) {
    // Counting the bytes that are not continuations gives one per character: C3 A9 counts as 1.
    std::size_t n = 0;
    for (char c : s) n += !IsContinuation(c);
    return n;
}

std::size_t CharCount(const std::u16string& s) { return s.size(); }

std::string_view FirstChars(std::string_view s, std::size_t chars) {
    std::size_t i = 0;
    for (std::size_t n = 0; i < s.size(); ++i) {
        // Stops at the first byte of the character after the last one wanted, so no sequence is
        // split. Two characters of "a", C3 A9, "b" give three bytes; zero characters give an empty
        // view.
        if (!IsContinuation(s[i]) && n++ == chars) break;
    }
    return s.substr(0, i);
}

enum class Len { None, HH, H, L, LL, BigL, Size };

// One parsed conversion. -1 means that width or precision was not given, which differs from a
// precision of 0.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    Len len = Len::None;
    bool narrowHint = false;   // 'h'
    bool wideHint = false;     // 'l' or 'w'
    char conv = 0;
};

// Run copies plain text, Parse reads one conversion and Emit fetches its argument and appends the
// result to out_. The three share the cursor fmt_ and the list ap_, so arguments must be taken
// strictly in format order: '*' width, '*' precision, then the value.
template <class Ch>
class Formatter {
public:
    // Working on a copy leaves the caller's list where it was. Each va_copy needs one va_end,
    // which the destructor does, so the class cannot be copied.
    Formatter(const Ch* fmt, va_list ap) : fmt_(fmt) { va_copy(ap_, ap); }
    ~Formatter() { va_end(ap_); }
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    std::basic_string<Ch> Run() {
        if (!fmt_) return out_;
        while (*fmt_) {
            if (*fmt_ != Ch('%')) {
                out_ += *fmt_++;
                continue;
            }
            const Ch* start = fmt_++;
            Spec spec;
            if (!Parse(spec)) {
                // An incomplete conversion is written as it stands: the '%' that ends "50%" is
                // kept.
                out_.append(start, fmt_);
                continue;
            }
            Emit(spec, start);
        }
        return out_;
    }

private:
    static constexpr bool kWide = sizeof(Ch) == 2;

    int Number() {
        // Without digits the result is 0, so "%.f" has precision 0.
        int n = 0;
        while (*fmt_ >= Ch('0') && *fmt_ <= Ch('9')) n = n * 10 + int(*fmt_++ - Ch('0'));
        return n;
    }

    bool Parse(Spec& spec) {
        // Zeros before the width are flags: "%08d" gives the flag '0' and width 8.
        while (*fmt_ == Ch('-') || *fmt_ == Ch('+') || *fmt_ == Ch(' ') || *fmt_ == Ch('#') || *fmt_ == Ch('0'))
            spec.flags += char(*fmt_++);
        if (*fmt_ == Ch('*')) {
            ++fmt_;
            spec.width = va_arg(ap_, int);
            // A negative '*' width asks for left alignment: -10 becomes the flag '-' and width 10.
            if (spec.width < 0) {
                spec.flags += '-';
                spec.width = -spec.width;
            }
        } else if (*fmt_ >= Ch('0') && *fmt_ <= Ch('9')) {
            spec.width = Number();
        }
        if (*fmt_ == Ch('.')) {
            ++fmt_;
            if (*fmt_ == Ch('*')) {
                ++fmt_;
                spec.precision = va_arg(ap_, int);
                // A negative '*' precision counts as not given.
                if (spec.precision < 0) spec.precision = -1;
            } else {
                spec.precision = Number();
            }
        }
        ParseLength(spec);
        // The format ended inside the conversion; fmt_ must stay on the terminator so that the
        // loop in Run stops.
        if (!*fmt_) return false;
        Ch c = *fmt_++;
        if (c > 0x7F) return false;
        spec.conv = char(c);
        return true;
    }

    // Steps over the character only when it matches, so ParseLength can try one prefix after
    // another without losing its place.
    bool Next(char a) { return *fmt_ == Ch(a) && (++fmt_, true); }

    void ParseLength(Spec& spec) {
        if (Next('h')) {
            spec.len = Next('h') ? Len::HH : Len::H;
            spec.narrowHint = true;
        } else if (Next('l')) {
            spec.len = Next('l') ? Len::LL : Len::L;
            spec.wideHint = true;
        } else if (Next('w')) {
            // Only the text width changes; len stays None, so an integer after 'w' is still read
            // as an int.
            spec.wideHint = true;
        } else if (Next('L')) {
            spec.len = Len::BigL;
        } else if (Next('z') || Next('t') || Next('j')) {
            spec.len = Len::Size;
        } else if (Next('I')) {
            // fmt_[1] is read only when fmt_[0] matched, so the test cannot run past the
            // terminator. "I32" leaves len at None, which reads an int.
            if (fmt_[0] == Ch('6') && fmt_[1] == Ch('4')) {
                fmt_ += 2;
                spec.len = Len::LL;
            } else if (fmt_[0] == Ch('3') && fmt_[1] == Ch('2')) {
                fmt_ += 2;
            } else {
                spec.len = Len::Size;
            }
        }
    }

    void Emit(const Spec& spec, const Ch* start) {
        switch (spec.conv) {
        case '%': out_ += Ch('%'); break;
        case 'd': case 'i': EmitSigned(spec); break;
        case 'u': case 'o': case 'x': case 'X': EmitUnsigned(spec); break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': EmitFloat(spec); break;
        case 'c': case 'C': EmitChar(spec); break;
        case 's': case 'S': EmitText(spec); break;
        case 'p': EmitPointer(spec); break;
        // The pointer must still be taken from the list, or the next conversion would read it as
        // its own argument.
        case 'n': (void)va_arg(ap_, void*); break;
        // An unknown conversion is copied unchanged and takes no value argument.
        default: out_.append(start, fmt_);
        }
    }

    // The conversion rebuilt for snprintf, with width and precision as numbers.
    static std::string CSpec(const Spec& spec, const char* len, char conv) {
        // '*' values are already numbers here, so snprintf takes the value alone: "%*d" with -6
        // becomes "%-6lld".
        std::string s = "%" + spec.flags;
        if (spec.width >= 0) s += std::to_string(spec.width);
        if (spec.precision >= 0) s += "." + std::to_string(spec.precision);
        return s + len + conv;
    }

    // T must match the length prefix in cspec, as snprintf trusts the format. The first call
    // measures and the second writes; n leaves out the terminator, hence the extra byte.
    template <class T>
    void AppendC(const std::string& cspec, T value) {
        int n = std::snprintf(nullptr, 0, cspec.c_str(), value);
        if (n <= 0) return;
        std::string buf(std::size_t(n) + 1, '\0');
        std::snprintf(buf.data(), buf.size(), cspec.c_str(), value);
        for (int i = 0; i < n; ++i) out_ += Ch(static_cast<unsigned char>(buf[i]));
    }

    void EmitSigned(const Spec& spec) {
        // Each size is widened to long long, so a single "ll" prefix serves them all.
        long long v;
        switch (spec.len) {
        case Len::LL: v = va_arg(ap_, long long); break;
        case Len::Size: v = static_cast<long long>(va_arg(ap_, std::ptrdiff_t)); break;
        default: v = va_arg(ap_, int);
        }
        // Short types arrive promoted to int and are cut back here: 65535 with "%hd" prints -1.
        if (spec.len == Len::H) v = static_cast<short>(v);
        if (spec.len == Len::HH) v = static_cast<signed char>(v);
        AppendC(CSpec(spec, "ll", spec.conv), v);
    }

    void EmitUnsigned(const Spec& spec) {
        unsigned long long v;
        switch (spec.len) {
        case Len::LL: v = va_arg(ap_, unsigned long long); break;
        case Len::Size: v = va_arg(ap_, std::size_t); break;
        default: v = va_arg(ap_, unsigned int);
        }
        // The cut drops the upper bits: 0x1FF with "%hhx" prints ff.
        if (spec.len == Len::H) v = static_cast<unsigned short>(v);
        if (spec.len == Len::HH) v = static_cast<unsigned char>(v);
        AppendC(CSpec(spec, "ll", spec.conv), v);
    }

    void EmitFloat(const Spec& spec) {
        // A float argument arrives as double, so only 'L' changes the type that is read.
        if (spec.len == Len::BigL)
            AppendC(CSpec(spec, "L", spec.conv), va_arg(ap_, long double));
        else
            AppendC(CSpec(spec, "", spec.conv), va_arg(ap_, double));
    }

    void EmitPointer(const Spec& spec) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llX",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(va_arg(ap_, void*))));
        std::string_view digits(buf);
        // Only the width and the '-' flag apply to pointers; a precision is ignored.
        Pad(spec, std::basic_string<Ch>(digits.begin(), digits.end()));
    }

    // Whether a text or character argument is 8-bit.
    bool NarrowArg(const Spec& spec) const {
        if (spec.narrowHint) return true;
        if (spec.wideHint) return false;
        bool upper = spec.conv == 'S' || spec.conv == 'C';
        return kWide ? upper : !upper;
    }

    void EmitChar(const Spec& spec) {
        // Variadic calls promote both character types to int. The views below have length 1, so a
        // zero character is written too.
        int c = va_arg(ap_, int);
        std::basic_string<Ch> text;
        if (NarrowArg(spec)) {
            char b = static_cast<char>(c);
            text = Convert(std::string_view(&b, 1));
        } else {
            char16_t w = static_cast<char16_t>(c);
            text = Convert(std::u16string_view(&w, 1));
        }
        Pad(spec, text);
    }

    void EmitText(const Spec& spec) {
        if (NarrowArg(spec)) {
            const char* s = va_arg(ap_, const char*);
            std::string_view v = s ? std::string_view(s) : std::string_view("(null)");
            if (spec.precision >= 0) v = FirstChars(v, std::size_t(spec.precision));
            Pad(spec, Convert(v));
        } else {
            const char16_t* s = va_arg(ap_, const char16_t*);
            std::u16string_view v = s ? std::u16string_view(s) : std::u16string_view(u"(null)");
            // Precision counts UTF-16 units here, so a surrogate pair uses up two.
            if (spec.precision >= 0 && std::size_t(spec.precision) < v.size()) v = v.substr(0, spec.precision);
            Pad(spec, Convert(v));
        }
    }

    static std::basic_string<Ch> Convert(std::string_view s) {
        if constexpr (kWide) return Utf8ToU16(s);
        else return std::string(s);
    }

    static std::basic_string<Ch> Convert(std::u16string_view s) {
        if constexpr (kWide) return std::u16string(s);
        else return U16ToUtf8(s);
    }

    void Pad(const Spec& spec, const std::basic_string<Ch>& text) {
        // Measured after conversion, in the characters of the output. With width 5, C3 A9 in an
        // 8-bit format gets four spaces. The fill is spaces even when the '0' flag is given.
        std::size_t length = CharCount(text);
        std::size_t fill = spec.width > 0 && std::size_t(spec.width) > length ? spec.width - length : 0;
        bool left = spec.flags.find('-') != std::string::npos;
        if (!left) out_.append(fill, Ch(' '));
        out_ += text;
        if (left) out_.append(fill, Ch(' '));
    }

    const Ch* fmt_;
    va_list ap_;
    std::basic_string<Ch> out_;
};

}  // namespace

std::string FormatV(const char* fmt, va_list ap) { return Formatter<char>(fmt, ap).Run(); }

std::u16string FormatWV(const char16_t* fmt, va_list ap) { return Formatter<char16_t>(fmt, ap).Run(); }

// Uses the C library's own format rules, not those of Formatter. vsnprintf uses up the list it is
// given, so measuring and writing each get a copy and ap stays usable. A null format, an empty
// result or an error gives an empty string.
std::string PrintfV(const char* fmt, va_list ap) {
    va_list measure;
    va_copy(measure, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt ? fmt : "", measure);
    va_end(measure);
    if (n <= 0) return {};
    std::string out(std::size_t(n), '\0');
    va_list copy;
    va_copy(copy, ap);
    // The extra byte is the string's own terminator, where vsnprintf puts its zero.
    std::vsnprintf(out.data(), out.size() + 1, fmt ? fmt : "", copy);
    va_end(copy);
    return out;
}

std::string Printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = PrintfV(fmt, ap);
    va_end(ap);
    return s;
}

std::string Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = FormatV(fmt, ap);
    va_end(ap);
    return s;
}

std::u16string FormatW(const char16_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::u16string s = FormatWV(fmt, ap);
    va_end(ap);
    return s;
}

}  // namespace plat
