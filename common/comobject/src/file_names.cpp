/*
 * Turns a file name into a resolved path, or returns the normalized name when resolving gives
 * nothing.
 */
#include "comobject/file_names.h"

#include "platform/path.h"

std::string ObjectFilePath(BSTR fileName, bool forCreate) {
  const std::string name = plat::NormalizeSeparators(com::BstrToUtf8(fileName));
  const std::string resolved = forCreate ? plat::ResolveForCreate(name) : plat::ResolvePath(name);
  return resolved.empty() ? name : resolved;
}
