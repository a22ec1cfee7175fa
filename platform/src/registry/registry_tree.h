// The registry of one hive in memory and its text file.
//
// File format (UTF-8, one item per line; blank lines and lines starting with
// ';' are ignored):
//   [Software\Halvern\Velim]            a key, by its full path ("[]" = root)
//   @=sz:"default value"                 the key's default (unnamed) value
//   "Name"=sz:"text"                     REG_SZ
//   "Path"=expand_sz:"%TEMP%\\x"         REG_EXPAND_SZ
//   "List"=multi_sz:"a","b"              REG_MULTI_SZ
//   "Count"=dword:0000000a               REG_DWORD (4 bytes)
//   "Big"=qword:000000000000000a         REG_QWORD (8 bytes)
//   "Blob"=hex(3):01,02,ff               any type as raw bytes
// Value lines belong to the key header above them. Quoted texts escape '\',
// '"' and control characters (\n \r \t \0 \xHH). A value whose bytes do not
// fit its typed form exactly (a string without exactly one final NUL, a
// DWORD that is not 4 bytes) is written as hex(type), so every value
// round-trips byte for byte. Every key has a header, so empty keys persist.
#pragma once
#include "platform/wintypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace plat::reg {

struct Value {
    std::string name;
    DWORD type = 0;
    std::string data;
};

struct Node {
    std::string name;
    std::vector<Node> children;   // sorted without regard to case
    std::vector<Value> values;    // in the order they were created

    const Node* Child(std::string_view name) const;
    Node* Child(std::string_view name);
    Node& AddChild(std::string_view name);
    bool RemoveChild(std::string_view name);
    const Value* FindValue(std::string_view name) const;
    // Returns whether anything changed.
    bool SetValue(std::string_view name, DWORD type, std::string_view data);
    bool RemoveValue(std::string_view name);
};

// "a\\b\\c" -> {"a","b","c"}; empty parts are skipped.
std::vector<std::string> SplitKeyPath(std::string_view path);
const Node* FindNode(const Node& root, const std::vector<std::string>& path);
Node* FindNode(Node& root, const std::vector<std::string>& path);

Node ParseTree(std::string_view text);
std::string SerializeTree(const Node& root);

}  // namespace plat::reg
