// The one Java virtual machine of the process, shared by the Nuance
// SpeechObjects recogniser and Vocalizer devices and their scanners. The
// machine's library (libjvm.so) is loaded by name at run time, from Velim.INI
// [Java] LibJvm or $JAVA_HOME/lib/server, so that no process that does not
// use these devices carries it. JNI call wrappers report each kind of
// failure once, with the error codes of the calling device's source.
#pragma once
#include <jni.h>

#include <string>

class CDev;

namespace javavm {

// The machine's sizes as the profile configures them; kept for a machine of
// the first JNI version, which this platform does not have (always 0 here).
struct Sizes {
  int nativeStack = 0, javaStack = 0, minHeap = 0, maxHeap = 0;
};
Sizes& Configured();
Sizes& Defaults();

// The calling thread attached to the process's machine, creating it first
// when there is none; false after reporting under 'source'.
bool Attach(JNIEnv** env, const char* source);
// How many machines the process holds (0 when the library is not loaded).
int MachineCount();
// The machine when the process has one (made here or found running).
JavaVM* Machine();
// Attaches a worker thread, or detaches it (the machine must exist).
bool AttachWorker(JNIEnv** env);
bool DetachWorker();
// Loads the machine's library when a setting or JAVA_HOME names it; true
// when it is in the process afterwards.
bool LoadLibrary();

}  // namespace javavm

// The error codes one device source reports its Java calls with.
struct JniCodes {
  struct Wrapper {
    int noEnv, hardFault, occurredFault, notFound, describeFault, clearFault, javaException;
  };
  Wrapper findClass, findMethod, callVoid, callBoolean, callInt, callFloat, callString;
  int firstElement, element, storeFault, expansionOverflow;
  int expansionLimit;  // characters of an expanded parameter word
};

// The JNI call wrappers of one device: each returns true on success,
// otherwise reports exactly one error through the device and returns false.
class CJniCalls {
 public:
  CJniCalls(CDev& dev, const char* source, const JniCodes& codes) : dev(dev), source(source), codes(codes) {}

  bool FindJavaClass(JNIEnv* env, jclass* out, const char* name);
  bool FindJavaMethod(JNIEnv* env, jmethodID* out, jclass cls, const char* name, const char* signature);
  bool CallJavaStaticVoidMethod(JNIEnv* env, jclass cls, jmethodID method, const jvalue* args);
  bool CallJavaStaticBooleanMethod(JNIEnv* env, jclass cls, jmethodID method, jboolean* out, const jvalue* args);
  bool CallJavaStaticIntMethod(JNIEnv* env, jclass cls, jmethodID method, jint* out, const jvalue* args);
  bool CallJavaStaticFloatMethod(JNIEnv* env, jclass cls, jmethodID method, jfloat* out, const jvalue* args);
  bool CallJavaStaticStringMethod(JNIEnv* env, jclass cls, jmethodID method, char* buffer, int size,
                                  const jvalue* args);
  // A static method of a class in one step; the class reference in *cls
  // (deleted by the caller).
  bool FindStatic(JNIEnv* env, const char* className, const char* name, const char* signature, jclass* cls,
                  jmethodID* method);

  // "audio.Device=<name>" and the words of the parameter text, environment
  // variables expanded, as a Java String[]: a global reference, since the
  // worker threads pass it on (DeleteArray releases it).
  bool BuildSpeechChannelParams(JNIEnv* env, const char* dialogicName, const char* text, jobjectArray* out);
  bool ExpandEnvVars(const char* word, std::string* out);
  static void DeleteArray(JNIEnv* env, jobjectArray array);

 private:
  // After a call: a pending Java exception is described, cleared and reported.
  bool CheckException(JNIEnv* env, const JniCodes::Wrapper& codes);
  bool Fail(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

  CDev& dev;
  const char* source;
  const JniCodes& codes;
};
