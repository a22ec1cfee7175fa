/*
 * Probes whether the Java speech bridge works, and writes device entries for the scanners that
 * depend on it. A scan gets an environment for its thread, looks up the bridge class, opens a
 * channel on index 0, may put yes-or-no questions to it, and closes it. That order is required,
 * because the later steps use the environment and class reference stored by the earlier ones.
 * Failures return false, many with a warning numbered from the scanner's table. WriteJavaDevice
 * needs no Java, only the profile.
 */
#include "javascan.h"

#include <cstdio>

#include "inikeys/ini_keys.h"
#include "javavm.h"
#include "velim/errors.h"
#include "velim/profile.h"
#include "velim/r4hotswapsource.h"

namespace {

constexpr int kTextSize = 260;

}  // namespace

// Source and line are stored first so that the warning can carry them. The text goes through "%s"
// and is never read as a format.
void CJavaScan::Warn(int code, const char* text) { ErrStore(source, __LINE__), Warn_(code, "%s", text); }

// A text of 260 characters or more is cut to 259, which leaves room for a terminator in a buffer
// of kTextSize.
std::string CJavaScan::ResourceManagerText() {
  std::string text = "rm.Addresses=" + ini_read(ini_key::NUANCE_RmAddress);
  if (text.size() >= kTextSize) text.resize(kTextSize - 1);
  return text;
}

bool CJavaScan::AttemptInitJavaVM() {
  if (!javavm::LoadLibrary()) return false;
  // Counted before Attach, which may create a machine itself. With a count of 0 a failure lies in
  // the creation, which Attach reports, so noAttach is kept for a machine that was already there.
  const int count = javavm::MachineCount();
  if (count > 1) Warn(warnings.moreThanOne, "More than one JVM available");
  if (!javavm::Attach(&env, source)) {
    if (count > 0) Warn(warnings.noAttach, "Could not attach current thread to JVM");
    env = nullptr;
    return false;
  }
  return true;
}

bool CJavaScan::FindBridge() {
  manager = env->FindClass("NuVrSCMan");
  if (!manager) {
    // A failed lookup leaves a Java exception pending, and further JNI calls are not allowed until
    // it is cleared.
    env->ExceptionClear();
    Warn(warnings.classNotFound, "NuVrSCMan not found");
    return false;
  }
  if (!env->GetStaticMethodID(manager, "OpenSpeechChannel", "(I[Ljava/lang/String;)Z")) {
    env->ExceptionClear();
    Warn(warnings.openNotFound, "OpenSpeechChannel not found");
    return false;
  }
  return true;
}

bool CJavaScan::OpenTestChannel(const std::vector<std::string>& words) {
  jclass stringClass = env->FindClass("java/lang/String");
  jobjectArray array = stringClass ? env->NewObjectArray(static_cast<jsize>(words.size()), stringClass, nullptr) : nullptr;
  env->DeleteLocalRef(stringClass);
  bool ok = array != nullptr;
  for (std::size_t i = 0; ok && i < words.size(); ++i) {
    jstring word = env->NewStringUTF(words[i].c_str());
    ok = word != nullptr;
    if (ok) env->SetObjectArrayElement(array, static_cast<jsize>(i), word);
    // Released on every turn, since local references would otherwise pile up for as long as the
    // thread stays in native code.
    env->DeleteLocalRef(word);
  }
  if (!ok) {
    env->ExceptionClear();
    env->DeleteLocalRef(array);
    Warn(warnings.jstring, "Could not allocate jstring");
    return false;
  }
  jmethodID open = env->GetStaticMethodID(manager, "OpenSpeechChannel", "(I[Ljava/lang/String;)Z");
  const jboolean opened = env->CallStaticBooleanMethod(manager, open, 0, array);
  env->DeleteLocalRef(array);
  // The returned value means nothing after an exception, so either sign counts as a failed open.
  if (env->ExceptionCheck() || !opened) {
    env->ExceptionClear();
    Warn(warnings.openFailed, "SpeechChannel could not be opened");
    return false;
  }
  return true;
}

// Tells three outcomes apart: a missing method (*found false), a method that threw (*found true,
// result false) and a real answer in *answer.
bool CJavaScan::CallIndexBool(const char* name, bool* found, bool* answer) {
  jmethodID method = env->GetStaticMethodID(manager, name, "(I)Z");
  *found = method != nullptr;
  *answer = false;
  if (!method) return env->ExceptionClear(), false;
  *answer = env->CallStaticBooleanMethod(manager, method, 0);
  if (env->ExceptionCheck()) return env->ExceptionClear(), *answer = false, false;
  return true;
}

bool CJavaScan::CloseTestChannel() {
  jmethodID close = env->GetStaticMethodID(manager, "CloseSpeechChannel", "(I)V");
  if (!close) {
    env->ExceptionClear();
    Warn(warnings.closeNotFound, "CloseSpeechChannel could not be found");
    return false;
  }
  env->CallStaticVoidMethod(manager, close, 0);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    Warn(warnings.closeFailed, "SpeechChannel could not be closed");
    return false;
  }
  // The class reference is given up only after a successful close; another test channel needs
  // FindBridge again.
  env->DeleteLocalRef(manager);
  manager = nullptr;
  return true;
}

bool WriteJavaDevice(CTechProfile& p, TECHTYPE tech, int device, int channel, const char* namePattern,
                     const char* descriptionPattern) {
  char name[64], description[1024];
  std::snprintf(name, sizeof name, namePattern, static_cast<unsigned>(device));
  std::snprintf(description, sizeof description, descriptionPattern, static_cast<unsigned>(device));
  if (!CTechScanner::SetProxyServer(p, tech, device, TECHTYPE_R4DxMedia, channel) ||
      !p.SetDevStr(tech, device, REGID_DevName, name) || !p.SetDevStr(tech, device, REGID_Description, description))
    return false;
  bool hotswap = false;
  if (CR4HotswapMulticastSource::IsSupported(&hotswap) && hotswap) {
    char group[32];
    // Four channels make a board, counted from 1: channel 3 gives dxxxB1, and channel 5 gives 5 /
    // 4 + 1 = 2, so dxxxB2.
    std::snprintf(group, sizeof group, "dxxxB%d", channel / 4 + 1);
    if (!p.SetDevMulticastGroup(tech, device, group, "R4 Hotswap")) return false;
  }
  return true;
}
