// The header, descriptor, library and object listings of kxdump.
#pragma once

#include <cstdio>
#include <string>

class CKxFile;

namespace kxdump {

void PrintHeader(const CKxFile& program, const std::string& path, std::FILE* out);
void PrintVariables(const CKxFile& program, std::FILE* out);
void PrintLibraries(const CKxFile& program, std::FILE* out);
void PrintObjects(const CKxFile& program, std::FILE* out);

}  // namespace kxdump
