// CPromptStream: one prompt of an indexed prompt file as a read-only raw
// file stream over the prompt's byte range, in the file's registered format.
#pragma once
#include "velim/filestream.h"
#include "velim/prompt.h"

class CPromptStream : public CFileStream {
 public:
  CPromptStream() = default;

  bool IsPrompt() const override { return true; }
  bool IsRawFile() const override { return false; }
  bool Write(const void* buffer, long count, long* written) override;
  bool GetFileType(FILETYPE* type) override;
  bool GetPrompt(CPrompt* prompt) override;
  bool QueryFormat() override;
  bool SetPrompt(const CPrompt& prompt);

 protected:
  bool OnFileOpenStart(int fd, long* dataOffset, long* dataSize, CDataFormat* format,
                       bool* formatFound) override;

 private:
  CPrompt m_Prompt;
};
