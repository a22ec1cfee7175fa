// The file back end of the wave devices: what is played goes to a WAV file,
// recordings come from one. Settings, from Velim.INI:
//   [WaveDevice]
//   Backend=file
//   OutputFile=<path of the WAV file each play writes afresh>
//   InputFile=<path of the WAV file each record reads from its start>
// Only Linear coding with 8 or 16 bits per sample is accepted, as a sound
// card would. Errors come back as text for the device to report.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "velim/dataformat.h"

class CWaveFileBackend {
 public:
  ~CWaveFileBackend();

  // Reads the settings; false with the reason when the back end is not "file".
  bool Configure(std::string* error);
  static bool Accepts(const CDataFormat& format);

  // Play: a fresh WAV file in 'format'; its sizes are fixed at EndPlay.
  bool BeginPlay(const CDataFormat& format, std::string* error);
  bool Write(const void* data, long bytes, std::string* error);
  bool EndPlay(std::string* error);

  // Record: the input file's format, then its audio bytes in order.
  bool BeginRecord(CDataFormat* format, std::string* error);
  bool Read(void* data, long wanted, long* got);
  void EndRecord();

  const std::string& OutputFile() const { return m_sOutput; }
  const std::string& InputFile() const { return m_sInput; }

 private:
  void CloseFiles();

  std::string m_sOutput, m_sInput;
  FILE* m_pOut = nullptr;
  FILE* m_pIn = nullptr;
  uint32_t m_uWritten = 0;
  uint32_t m_uLeft = 0;  // data bytes of the input not yet read
};
