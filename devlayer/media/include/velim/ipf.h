// Indexed prompt files: many recorded prompts in one file, named by an IPF id
// and a 1-based index. CIPFMgr registers the files of the profile; CIPF reads
// one file's directory once, on first use, and keeps it until shutdown.
// File layout (little-endian 32-bit): a 24-byte header whose word 0 is the
// slot count, then 12-byte slots {audio offset, size, comment offset}.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "velim/dataformat.h"

class CIPF;

class CIPFEntry {
 public:
  bool Set(uint32_t offset, uint32_t size, int index, const char* script, CIPF* owner);
  uint32_t GetOffset() const { return m_uOffset; }
  uint32_t GetSize() const { return m_uSize; }
  bool GetScript(char* buffer, int size, int* needed) const;
  CIPF* GetOwner() const { return m_pOwner; }

 private:
  int m_iIndex = 0;
  uint32_t m_uOffset = 0;
  uint32_t m_uSize = 0;
  std::string m_sScript;
  CIPF* m_pOwner = nullptr;
};

class CIPF {
 public:
  CIPF() = default;
  virtual ~CIPF() { Uninitialize(); }

  bool SetId(const char* id);
  bool SetFileName(const char* path);
  bool SetDataFormat(const CDataFormat& format) { return m_Format.Set(format); }
  bool SetTag(int tag) { m_iTag = tag; return true; }
  const char* GetId() const { return m_sId.c_str(); }
  bool GetDataFormat(CDataFormat* format) const { return format->Set(m_Format); }
  bool GetFileName(char* buffer, int size, int* needed) const;
  int GetTag() const { return m_iTag; }
  const std::string& Path() const { return m_sPath; }
  const CDataFormat& Format() const { return m_Format; }

  bool Load();
  bool GetEntry(int index, CIPFEntry** entry);
  bool AddEntry(int index, uint32_t offset, uint32_t size);
  bool Uninitialize();

 private:
  bool ReadDirectory(int fd);

  bool m_bLoaded = false;
  int m_iCount = 0;
  std::string m_sId;
  std::string m_sPath;
  CDataFormat m_Format;
  int m_iTag = 0;
  std::vector<std::unique_ptr<CIPFEntry>> m_Directory;
  std::mutex m_LoadLock;  // two first opens of one file load it once
};

class CIPFMgr {
 public:
  static bool Initialize();
  static bool AddIPF(const char* id, const char* path, const CDataFormat& format, int tag);
  static bool FindIPF(const char* id, CIPF** ipf, bool report);
  static bool GetFileName(const char* id, char* buffer, int size, int* needed);
  static bool GetDataFormat(const char* id, CDataFormat* format);
  static bool GetPromptOffset(const char* id, int index, int* offset);
  static bool GetPromptSize(const char* id, int index, int* size);
  static bool Uninitialize();
  static bool Shutdown();
};
