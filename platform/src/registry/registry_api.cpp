// The Reg* functions over the hive files. A key handle names its hive and
// path; every call looks the key up afresh, so a key deleted by another
// handle or process gives ERROR_KEY_DELETED. RegDeleteKey removes the whole
// subtree. Key names may not hold line breaks or control characters.
#include "platform/error.h"
#include "platform/registry.h"

#include "registry_copy.h"
#include "registry_store.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

// What a handle other than the predefined ones points to. It holds no node, so it stays usable
// while the hive file changes.
struct RegKey {
    plat::reg::Hive hive;
    std::vector<std::string> path;
};

namespace {

using namespace plat::reg;

// A LONG like kSuccess, so that a lambda returning either one deduces a single return type.
constexpr LONG kKeyDeleted = 1018;

// Guards g_handles and the lifetime of the RegKeys in it.
std::mutex g_handlesLock;
std::unordered_set<const RegKey*> g_handles;

bool Predefined(HKEY key, Hive& hive) {
    if (key == HKEY_CLASSES_ROOT) hive = Hive::ClassesRoot;
    else if (key == HKEY_CURRENT_USER) hive = Hive::CurrentUser;
    else if (key == HKEY_LOCAL_MACHINE) hive = Hive::LocalMachine;
    else return false;
    return true;
}

// The hive and path a handle names; false for an unknown handle.
bool Resolve(HKEY key, RegKey& out) {
    // A predefined key is the root of its hive, which an empty path names.
    out.path.clear();
    if (Predefined(key, out.hive)) return true;
    // Held over the copy below too, since RegCloseKey deletes the RegKey under this same lock.
    std::lock_guard<std::mutex> guard(g_handlesLock);
    // A closed or made-up handle is not in the set, so it is turned away before it is
    // dereferenced.
    if (!g_handles.count(key)) return false;
    out = *key;
    return true;
}

// The caller owns the handle until RegCloseKey erases and deletes it.
HKEY NewHandle(Hive hive, std::vector<std::string> path) {
    auto* key = new RegKey{hive, std::move(path)};
    std::lock_guard<std::mutex> guard(g_handlesLock);
    g_handles.insert(key);
    return key;
}

// Key names go into the hive file unescaped, so a line break in one would split its header line.
// Bytes from 0x80 up, as in UTF-8 text, pass.
bool ValidName(const std::string& name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return !name.empty();
}

// Base key plus 'subkey'; false when a name is unusable.
bool Target(HKEY root, const char* subkey, RegKey& out, LONG& err) {
    if (!Resolve(root, out)) {
        err = LONG(ERROR_INVALID_HANDLE);
        return false;
    }
    // A null or empty subkey names the root key itself. With 'root' at A, the subkey B\C gives the
    // path {A, B, C}.
    for (auto& part : SplitKeyPath(subkey ? subkey : "")) {
        if (!ValidName(part)) {
            err = LONG(ERROR_INVALID_PARAMETER);
            return false;
        }
        out.path.push_back(std::move(part));
    }
    return true;
}

// The stored spelling of each component of 'path'.
std::vector<std::string> Spelling(const Node& root, const std::vector<std::string>& path) {
    // Each component must exist, as Child's result is used unchecked; callers have just found or
    // added the path in the same tree.
    std::vector<std::string> names;
    const Node* node = &root;
    for (const auto& part : path) {
        node = node->Child(part);
        names.push_back(node->name);
    }
    return names;
}

// '*size' counts the final NUL on the way in but not on the way out: "abc" needs 4 and reports 3.
// When the buffer is too small '*size' stays as it was, unlike in CopyOut.
LONG CopyName(const std::string& name, char* buf, DWORD* size) {
    if (!buf || !size) return LONG(ERROR_INVALID_PARAMETER);
    if (name.size() + 1 > *size) return LONG(ERROR_MORE_DATA);
    std::memcpy(buf, name.c_str(), name.size() + 1);
    *size = DWORD(name.size());
    return kSuccess;
}

// Runs 'fn' on the key a handle names, in a fresh view of its hive.
template <class Fn>
LONG WithKey(HKEY key, Fn fn) {
    RegKey k;
    if (!Resolve(key, k)) return LONG(ERROR_INVALID_HANDLE);
    // Holding the tree keeps the node alive while 'fn' reads it.
    auto root = Load(k.hive);
    const Node* node = FindNode(*root, k.path);
    return node ? fn(*node) : kKeyDeleted;
}

// Changes the key a handle names under the hive lock.
template <class Fn>
LONG ChangeKey(HKEY key, Fn fn) {
    RegKey k;
    if (!Resolve(key, k)) return LONG(ERROR_INVALID_HANDLE);
    return Modify(k.hive, [&](Node& root, bool& changed) {
        // Looked up inside the edit, because the node must belong to the copy that Modify will
        // write.
        Node* node = FindNode(root, k.path);
        return node ? fn(*node, changed) : kKeyDeleted;
    });
}

}  // namespace

// Adds no key, unlike RegCreateKeyEx. The new handle carries the stored spelling of the path, not
// the caller's.
LONG RegOpenKeyEx(HKEY root, const char* subkey, DWORD, DWORD, HKEY* out) {
    if (!out) return LONG(ERROR_INVALID_PARAMETER);
    RegKey k;
    LONG err = kSuccess;
    if (!Target(root, subkey, k, err)) return err;
    auto tree = Load(k.hive);
    if (!FindNode(*tree, k.path)) return LONG(ERROR_FILE_NOT_FOUND);
    *out = NewHandle(k.hive, Spelling(*tree, k.path));
    return kSuccess;
}

LONG RegCreateKeyEx(HKEY root, const char* subkey, DWORD, char*, DWORD, DWORD, void*, HKEY* out,
                    DWORD* disposition) {
    if (!out) return LONG(ERROR_INVALID_PARAMETER);
    RegKey k;
    LONG err = kSuccess;
    if (!Target(root, subkey, k, err)) return err;
    // The root key's own path is kept apart so that a handle to a deleted key fails in the edit
    // instead of bringing that key back.
    RegKey base;
    Resolve(root, base);
    bool created = false;
    std::vector<std::string> names;
    err = Modify(k.hive, [&](Node& tree, bool& changed) {
        if (!FindNode(tree, base.path)) return kKeyDeleted;
        Node* node = &tree;
        for (const auto& part : k.path) {
            Node* child = node->Child(part);
            if (!child) {
                child = &node->AddChild(part);
                // Opening a key that is already there leaves 'changed' false, and Modify then
                // writes nothing.
                created = changed = true;
            }
            node = child;
        }
        // Taken inside the edit because Modify's tree is gone once it returns.
        names = Spelling(tree, k.path);
        return kSuccess;
    });
    if (err != kSuccess) return err;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *out = NewHandle(k.hive, std::move(names));
    return kSuccess;
}

LONG RegCloseKey(HKEY key) {
    Hive hive;
    if (Predefined(key, hive)) return kSuccess;
    std::lock_guard<std::mutex> guard(g_handlesLock);
    // Erasing comes first, so a second close of the handle fails here rather than deleting twice.
    if (!g_handles.erase(key)) return LONG(ERROR_INVALID_HANDLE);
    delete key;
    return kSuccess;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    return WithKey(key, [&](const Node& node) {
        const Value* v = node.FindValue(name ? name : "");
        if (!v) return LONG(ERROR_FILE_NOT_FOUND);
        // Set before the copy, so the caller learns the type even when the data does not fit.
        if (type) *type = v->type;
        return CopyOut(v->data, data, size);
    });
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size) return LONG(ERROR_INVALID_PARAMETER);
    std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    std::string n = name ? name : "";
    return ChangeKey(key, [&](Node& node, bool& changed) {
        // False when the same type and bytes are already stored, which spares writing the hive.
        changed = node.SetValue(n, type, bytes);
        return kSuccess;
    });
}

LONG RegDeleteValue(HKEY key, const char* name) {
    std::string n = name ? name : "";
    return ChangeKey(key, [&](Node& node, bool& changed) {
        changed = node.RemoveValue(n);
        return changed ? kSuccess : LONG(ERROR_FILE_NOT_FOUND);
    });
}

LONG RegDeleteKey(HKEY root, const char* subkey) {
    RegKey k;
    LONG err = kSuccess;
    if (!Target(root, subkey, k, err)) return err;
    // An empty path is the hive's root: it cannot be deleted, and it has no last component to take
    // off below.
    if (k.path.empty()) return LONG(ERROR_ACCESS_DENIED);
    std::string leaf = k.path.back();
    k.path.pop_back();
    return Modify(k.hive, [&](Node& tree, bool& changed) {
        Node* parent = FindNode(tree, k.path);
        changed = parent && parent->RemoveChild(leaf);
        return changed ? kSuccess : LONG(ERROR_FILE_NOT_FOUND);
    });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* cls, DWORD* clsSize,
                  void* lastWrite) {
    return WithKey(key, [&](const Node& node) {
        // The index counts through the sorted children of a fresh view. Once key 0 is deleted, the
        // old key 1 answers to index 0, so a caller that deletes while counting up skips keys.
        if (index >= node.children.size()) return LONG(ERROR_NO_MORE_ITEMS);
        LONG err = CopyName(node.children[index].name, name, nameSize);
        if (err != kSuccess) return err;
        if (cls && clsSize && *clsSize > 0) *cls = '\0';
        if (clsSize) *clsSize = 0;
        // Nodes keep no write time, so the caller gets zeros.
        if (lastWrite) std::memset(lastWrite, 0, 8);
        return kSuccess;
    });
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
    return WithKey(key, [&](const Node& node) {
        if (index >= node.values.size()) return LONG(ERROR_NO_MORE_ITEMS);
        const Value& v = node.values[index];
        LONG err = CopyName(v.name, name, nameSize);
        if (err != kSuccess) return err;
        if (type) *type = v.type;
        return CopyOut(v.data, data, dataSize);
    });
}

namespace plat::reg {

// A null 'buf' asks for the length alone. For 5 bytes of data and a '*size' of 3 it copies
// nothing, sets '*size' to 5 and returns ERROR_MORE_DATA.
LONG CopyOut(const std::string& data, BYTE* buf, DWORD* size) {
    if (!size) return buf ? LONG(ERROR_INVALID_PARAMETER) : kSuccess;
    DWORD needed = DWORD(data.size());
    if (buf && *size < needed) {
        *size = needed;
        return LONG(ERROR_MORE_DATA);
    }
    if (buf) std::memcpy(buf, data.data(), data.size());
    *size = needed;
    return kSuccess;
}

}  // namespace plat::reg
