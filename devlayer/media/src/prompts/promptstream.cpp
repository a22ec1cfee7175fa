// CPromptStream: a prompt's byte range of its prompt file, read-only.
#include "velim/promptstream.h"
#include <new>
#include "velim/errors.h"
#include "velim/ipf.h"
#include "velim/streammgr.h"

// Presents one prompt as a stream over part of its prompt file. SetPrompt keeps a copy of the
// prompt and sets the file name that CIPFMgr has for its id, so it must come before the open.
// OnFileOpenStart then supplies the prompt's offset, size and format from the same registry.
bool CPromptStream::SetPrompt(const CPrompt& prompt) {
  if (!m_Prompt.Copy(prompt)) return false;
  char path[kMaxFileName];
  int needed = 0;
  if (!CIPFMgr::GetFileName(m_Prompt.GetIPFName(), path, sizeof path, &needed)) return false;
  if (needed > kMaxFileName)
    return ERRSTORE(), Err_(1, "IPF '%s' file name too long %d. Max=%d", m_Prompt.GetIPFName(),
                            needed, kMaxFileName);
  return SetFileName(path, false);
}

// Refused before the file could be opened for writing.
bool CPromptStream::Write(const void*, long, long* written) {
  *written = 0;
  return ERRSTORE(), Err_(2, "Writing to IPF files is not supported");
}

bool CPromptStream::GetFileType(FILETYPE* type) {
  *type = FILETYPE_Raw;
  return true;
}

bool CPromptStream::GetPrompt(CPrompt* prompt) { return prompt->Copy(m_Prompt); }

// The format comes from the registered entry for the prompt's file, not from the file's contents.
bool CPromptStream::QueryFormat() {
  CDataFormat format;
  return CIPFMgr::GetDataFormat(m_Prompt.GetIPFName(), &format) && SetFormat(format);
}

bool CPromptStream::OnFileOpenStart(int, long* dataOffset, long* dataSize, CDataFormat* format,
                                    bool* formatFound) {
  *formatFound = false;
  if (!CIPFMgr::GetDataFormat(m_Prompt.GetIPFName(), format)) return false;
  *formatFound = true;
  int offset = 0, size = 0;
  // The offset and size are handed out only when both lookups succeed.
  if (!CIPFMgr::GetPromptOffset(m_Prompt.GetIPFName(), m_Prompt.GetIndex(), &offset) ||
      !CIPFMgr::GetPromptSize(m_Prompt.GetIPFName(), m_Prompt.GetIndex(), &size))
    return false;
  *dataOffset = offset;
  *dataSize = size;
  return true;
}

bool CStreamMgr::OpenPrompt(CStream** out, const CPrompt& prompt) {
  *out = nullptr;
  auto* stream = new (std::nothrow) CPromptStream;
  if (stream == nullptr) return ERRSTORE(), Err_(3, "Not enough memory to allocate prompt stream");
  // A stream whose prompt cannot be set is released here, and *out stays null.
  if (!stream->SetPrompt(prompt)) {
    stream->Release();
    return false;
  }
  *out = stream;
  return true;
}
