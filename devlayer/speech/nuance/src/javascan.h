// What the SpeechObjects and Vocalizer scanners share: the test of the
// bridge with a speech channel opened and closed on the scanning thread,
// warnings numbered by each scanner's own table, and the device entries.
#pragma once
#include <jni.h>

#include <string>
#include <vector>

#include "velim/scanmgr.h"

class CJavaScan {
 public:
  struct Warnings {
    int jvmNotFound, classNotFound, openNotFound, jstring, openFailed, closeNotFound, closeFailed, moreThanOne,
        noAttach;
  };
  CJavaScan(const char* source, const Warnings& warnings) : source(source), warnings(warnings) {}

  // Attaches to the process's machine, or creates it when the library loads.
  bool AttemptInitJavaVM();
  void ReleaseJavaVM() { env = nullptr; }
  // NuVrSCMan with OpenSpeechChannel; then the channel opened on index 0.
  bool FindBridge();
  bool OpenTestChannel(const std::vector<std::string>& words);
  // A static boolean method (I)Z: false with *found false when missing.
  bool CallIndexBool(const char* name, bool* found, bool* answer);
  bool CloseTestChannel();
  void Warn(int code, const char* text);

  // "rm.Addresses=" and Velim.INI [NUANCE] RmAddress, at most 259 characters.
  static std::string ResourceManagerText();

 private:
  const char* source;
  const Warnings& warnings;
  JNIEnv* env = nullptr;
  jclass manager = nullptr;
};

// One device per voice channel j chosen by the caller, proxy j, named from
// the two patterns (with %u), the hot-swap group when the service is there.
bool WriteJavaDevice(CTechProfile& profile, TECHTYPE tech, int device, int channel, const char* namePattern,
                     const char* descriptionPattern);
