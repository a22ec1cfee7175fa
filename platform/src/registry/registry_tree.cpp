/*
 * Keeps a hive as a tree of named keys and turns it into text and back. ParseTree takes the text
 * line by line, follows a key header down from the root with AddChild and gives value lines to the
 * key last named; ParseValueLine takes such a line apart with LineReader. SerializeTree goes the
 * other way through WriteNode and Typed. Finding, adding and removing children share one binary
 * search, so the children must stay sorted by Less.
 */
#include "registry_tree.h"

#include "platform/registry.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>

namespace plat::reg {

namespace {

// The order of Node::children. It ignores case as IEquals does, which the lookups test after the
// search.
bool Less(const Node& n, std::string_view name) { return ICompare(n.name, name) < 0; }

// ---- writing ----

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not count as control characters; they are
        // written as they are.
        auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", u);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Bytes 01 02 ff of type 3 give hex(3):01,02,ff. Empty data leaves nothing after the colon, which
// ParseHexBytes reads back as empty.
std::string Hex(DWORD type, std::string_view data) {
    std::string out = "hex(" + std::to_string(type) + "):";
    char buf[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
        out += (i ? "," : "") + std::string(buf);
    }
    return out;
}

// True for "ab" with one final NUL. Empty data, a missing NUL or a second one gives false, and
// Typed then falls back to hex.
bool IsPlainString(std::string_view d) {
    return !d.empty() && d.back() == '\0' && d.find('\0') == d.size() - 1;
}

// "a\0b\0\0" -> {"a","b"}; false when the bytes are not such a list.
bool SplitMulti(std::string_view d, std::vector<std::string_view>& parts) {
    // The explicit length 2 is needed because a view made from the bare literal would end at its
    // first NUL.
    if (d.size() < 2 || d.substr(d.size() - 2) != std::string_view("\0\0", 2)) return false;
    d.remove_suffix(1);
    while (!d.empty()) {
        std::size_t nul = d.find('\0');
        // An empty string inside the list, or a list with no strings at all, has no multi_sz form
        // here and goes out as hex.
        if (nul == 0) return false;
        parts.push_back(d.substr(0, nul));
        d.remove_prefix(nul + 1);
    }
    return true;
}

std::uint64_t LittleEndian(std::string_view d) {
    std::uint64_t v = 0;
    // Starts from the last byte, the highest: 0a 00 00 00 gives 10, which Typed prints as
    // 0000000a.
    for (std::size_t i = d.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(d[i]);
    return v;
}

// Picks the readable form when parsing it gives back exactly the same bytes, and hex otherwise.
// The final NUL of a string is left out here and put back by ParseStrings.
std::string Typed(const Value& v) {
    std::vector<std::string_view> parts;
    char buf[32];
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && IsPlainString(v.data))
        return (v.type == REG_SZ ? "sz:" : "expand_sz:") + Quote(std::string_view(v.data).substr(0, v.data.size() - 1));
    if (v.type == REG_MULTI_SZ && SplitMulti(v.data, parts)) {
        std::string out = "multi_sz:";
        for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + Quote(parts[i]);
        return out;
    }
    if (v.type == REG_DWORD && v.data.size() == 4) {
        std::snprintf(buf, sizeof buf, "dword:%08llx", static_cast<unsigned long long>(LittleEndian(v.data)));
        return buf;
    }
    if (v.type == REG_QWORD && v.data.size() == 8) {
        std::snprintf(buf, sizeof buf, "qword:%016llx", static_cast<unsigned long long>(LittleEndian(v.data)));
        return buf;
    }
    return Hex(v.type, v.data);
}

void WriteNode(const Node& node, const std::string& path, std::string& out) {
    // The root needs a header just when it has values. Other keys get one even when empty, or they
    // would be lost on the next read.
    if (!path.empty() || !node.values.empty()) out += "[" + path + "]\n";
    // An unnamed value is a bare @, while a value really named @ is written in quotes, so the two
    // stay distinct.
    for (const auto& v : node.values) out += (v.name.empty() ? "@" : Quote(v.name)) + "=" + Typed(v) + "\n";
    for (const auto& child : node.children) WriteNode(child, path.empty() ? child.name : path + "\\" + child.name, out);
}

// ---- reading ----

class LineReader {
public:
    explicit LineReader(std::string_view s) : s_(s) {}
    bool AtEnd() const { return pos_ >= s_.size(); }
    // Moves on only when the character matches, so a caller can try one form and then another from
    // the same place.
    bool Eat(char c) { return pos_ < s_.size() && s_[pos_] == c && (++pos_, true); }
    std::string_view Rest() const { return s_.substr(std::min(pos_, s_.size())); }

    // Undoes Quote. On false 'out' may hold part of the text, so the caller must drop it.
    bool Quoted(std::string& out) {
        if (!Eat('"')) return false;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) return false;
            char e = s_[pos_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '0': out += '\0'; break;
            case 'x': {
                unsigned v = 0;
                // Takes exactly two characters, so text after the escape is not swallowed: \x01ab
                // is the byte 01 followed by "ab".
                if (pos_ + 2 > s_.size() || std::sscanf(std::string(s_.substr(pos_, 2)).c_str(), "%2x", &v) != 1) return false;
                pos_ += 2;
                out += static_cast<char>(v);
                break;
            }
            // Covers the escaped backslash and quote, which stand for themselves.
            default: out += e;
            }
        }
        return Eat('"');
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

bool ParseHexBytes(std::string_view s, std::string& out) {
    while (!s.empty()) {
        unsigned v = 0;
        if (s.size() < 2 || std::sscanf(std::string(s.substr(0, 2)).c_str(), "%2x", &v) != 1) return false;
        out += static_cast<char>(v);
        s.remove_prefix(2);
        // The comma between pairs may be left out.
        if (!s.empty() && s.front() == ',') s.remove_prefix(1);
    }
    return true;
}

bool ParseNumber(std::string_view s, std::size_t bytes, std::string& out) {
    unsigned long long v = 0;
    // At most two digits a byte, so 'v' cannot overflow: 8 bytes allow 16 digits, which is 64
    // bits. Fewer digits are accepted.
    if (s.empty() || s.size() > bytes * 2) return false;
    for (char c : s) {
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = (v << 4) | unsigned(d);
    }
    // Stores the lowest byte first: "0000000a" with 4 bytes becomes 0a 00 00 00.
    for (std::size_t i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return true;
}

// Puts back the NULs the text form leaves out: "a","b" becomes a, NUL, b, NUL and the NUL that
// ends the list. Text left after the last string makes the line invalid.
bool ParseStrings(LineReader& r, std::string& out, bool multi) {
    do {
        std::string s;
        if (!r.Quoted(s)) return false;
        out += s;
        out += '\0';
    } while (multi && r.Eat(','));
    if (multi) out += '\0';
    return r.AtEnd();
}

bool ParseData(std::string_view kind, LineReader& r, Value& v) {
    if (kind == "sz" || kind == "expand_sz") {
        v.type = kind == "sz" ? REG_SZ : REG_EXPAND_SZ;
        return ParseStrings(r, v.data, false);
    }
    if (kind == "multi_sz") {
        v.type = REG_MULTI_SZ;
        return ParseStrings(r, v.data, true);
    }
    if (kind == "dword" || kind == "qword") {
        v.type = kind == "dword" ? REG_DWORD : REG_QWORD;
        return ParseNumber(r.Rest(), kind == "dword" ? 4 : 8, v.data);
    }
    unsigned type = 0;
    // The prefix test comes first: it turns away an empty or short 'kind' before back() and
    // substr(4) are reached.
    if (kind.substr(0, 4) != "hex(" || kind.back() != ')' ||
        std::sscanf(std::string(kind.substr(4)).c_str(), "%u", &type) != 1)
        return false;
    v.type = type;
    return ParseHexBytes(r.Rest(), v.data);
}

bool ParseValueLine(std::string_view line, Value& v) {
    LineReader r(line);
    // The name is read before the '=' and ':' are looked for, so a quoted name may contain both.
    if (!r.Eat('@') && !r.Quoted(v.name)) return false;
    if (!r.Eat('=')) return false;
    std::string_view rest = r.Rest();
    // The first colon ends the kind; later ones belong to the data.
    std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return false;
    LineReader data(rest.substr(colon + 1));
    return ParseData(rest.substr(0, colon), data, v);
}

}  // namespace

// The search gives the first child not less than 'n', which may be a different name, hence the
// second test. The pointer is good until a sibling is added or removed.
const Node* Node::Child(std::string_view n) const {
    auto it = std::lower_bound(children.begin(), children.end(), n, Less);
    return it != children.end() && IEquals(it->name, n) ? &*it : nullptr;
}

Node* Node::Child(std::string_view n) { return const_cast<Node*>(static_cast<const Node*>(this)->Child(n)); }

Node& Node::AddChild(std::string_view n) {
    auto it = std::lower_bound(children.begin(), children.end(), n, Less);
    // A name that differs only in case finds the existing key, which keeps its spelling, so no two
    // siblings match.
    if (it != children.end() && IEquals(it->name, n)) return *it;
    Node child;
    child.name = n;
    return *children.insert(it, std::move(child));
}

bool Node::RemoveChild(std::string_view n) {
    auto it = std::lower_bound(children.begin(), children.end(), n, Less);
    if (it == children.end() || !IEquals(it->name, n)) return false;
    children.erase(it);
    return true;
}

const Value* Node::FindValue(std::string_view n) const {
    for (const auto& v : values)
        if (IEquals(v.name, n)) return &v;
    return nullptr;
}

// Replacing a value keeps its place and the spelling of its name. Setting what is already there
// returns false, and the hive is then not written.
bool Node::SetValue(std::string_view n, DWORD type, std::string_view data) {
    if (auto* v = const_cast<Value*>(FindValue(n))) {
        if (v->type == type && v->data == data) return false;
        v->type = type;
        v->data = data;
        return true;
    }
    values.push_back(Value{std::string(n), type, std::string(data)});
    return true;
}

bool Node::RemoveValue(std::string_view n) {
    auto it = std::find_if(values.begin(), values.end(), [&](const Value& v) { return IEquals(v.name, n); });
    if (it == values.end()) return false;
    values.erase(it);
    return true;
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        std::size_t sep = path.find('\\');
        // A separator at the front means an empty part: \a\\b gives {a, b}.
        if (sep != 0) parts.emplace_back(path.substr(0, sep));
        if (sep == std::string_view::npos) break;
        path.remove_prefix(sep + 1);
    }
    return parts;
}

const Node* FindNode(const Node& root, const std::vector<std::string>& path) {
    // An empty path gives the root itself.
    const Node* node = &root;
    for (const auto& part : path)
        if (!(node = node->Child(part))) return nullptr;
    return node;
}

Node* FindNode(Node& root, const std::vector<std::string>& path) {
    return const_cast<Node*>(FindNode(static_cast<const Node&>(root), path));
}

Node ParseTree(std::string_view text) {
    Node root;
    Node* current = &root;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // Starting again from the root matters: adding keys can move nodes in their vectors,
            // so a pointer kept from an earlier header could be stale.
            current = &root;
            for (const auto& part : SplitKeyPath(line.substr(1, line.size() - 2))) current = &current->AddChild(part);
            continue;
        }
        Value v;
        // A line that does not parse is skipped and the rest of the hive still loads. A name that
        // occurs twice under a key keeps the later data.
        if (ParseValueLine(line, v)) current->SetValue(v.name, v.type, v.data);
    }
    return root;
}

std::string SerializeTree(const Node& root) {
    // The leading ';' makes ParseTree skip this line.
    std::string out = "; QEL registry 1\n";
    WriteNode(root, "", out);
    return out;
}

}  // namespace plat::reg
