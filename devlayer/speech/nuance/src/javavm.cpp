/*
 * Holds the process's one Java machine and wraps the JNI calls made into it. Attach adopts a
 * running machine or creates one under a lock; other threads then join it with AttachWorker and
 * leave with DetachWorker. CJniCalls uses the environment gained that way: it finds a class and a
 * static method, calls it and checks for a Java exception, which it prints, clears and turns into
 * a device error with a code for that kind of call. BuildSpeechChannelParams makes a string array
 * that outlives the calling thread's frame, and DeleteArray frees it.
 */
#include "javavm.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "inikeys/ini_keys.h"
#include "platform/dynlib.h"
#include "vendorapi/wrappers.h"
#include "velim/critsec.h"
#include "velim/dev.h"
#include "velim/errors.h"

namespace {

constexpr jint kJni12 = JNI_VERSION_1_2;
constexpr int kClassPathSize = 2048;
constexpr int kMaxArrayElements = 512;

CStaticCritSec s_createLock;
// Read and written under s_createLock. Once set it stays set, so a copy taken under the lock
// remains good after the lock is released.
JavaVM* s_vm = nullptr;

// The invocation functions through the speech binding's traced wrappers,
// on the JDK's types.
template <class F>
F* Wrapper(const char* name, F*) {
  // The unnamed second argument only supplies the function type to cast to; its value is not used.
  return reinterpret_cast<F*>(GetVendorWrapper(name));
}

jint CreatedMachines(JavaVM** vms, jint size, jint* count) {
  return Wrapper("JNI_GetCreatedJavaVMs", &JNI_GetCreatedJavaVMs)(vms, size, count);
}

jint CreateMachine(JavaVM** vm, JNIEnv** env, JavaVMInitArgs* args) {
  return Wrapper("JNI_CreateJavaVM", &JNI_CreateJavaVM)(reinterpret_cast<JavaVM**>(vm), reinterpret_cast<void**>(env),
                                                        args);
}

std::string LibraryPath() {
  // The configured path wins over JAVA_HOME. An empty result means that neither is set, and
  // LoadLibrary then fails without trying.
  std::string path = ini_read(ini_key::Java_LibJvm);
  if (!path.empty()) return path;
  const char* home = std::getenv("JAVA_HOME");
  return home && *home ? std::string(home) + "/lib/server/libjvm.so" : std::string();
}

// A machine another part of the process made, used as ours.
bool FindRunning(JavaVM** vm, const char* source) {
  JavaVM* found[1] = {};
  jint count = 0;
  if (CreatedMachines(found, 1, &count) != JNI_OK || count < 1) return false;
  // JNI reports the total number of machines in count, not the entries filled, so more than one is
  // noticed even with room for one.
  if (count > 1) ErrStore(source, __LINE__), Warn_(53, "More than one JVM available");
  *vm = found[0];
  return true;
}

}  // namespace

namespace javavm {

Sizes& Configured() {
  // Built on first use and shared by the whole process; callers get a reference, so a change is
  // seen by everyone.
  static Sizes sizes;
  return sizes;
}

Sizes& Defaults() {
  static Sizes sizes;
  return sizes;
}

bool LoadLibrary() {
  // A library that is already in the process is enough, and no path has to be configured then.
  if (GetModuleHandle("jvm.dll")) return true;
  const std::string path = LibraryPath();
  // The leading :: is needed, since the plain name would find this function instead of the global
  // one.
  return !path.empty() && ::LoadLibrary(path.c_str()) != nullptr;
}

int MachineCount() {
  JavaVM* found[2] = {};
  jint count = 0;
  // A failed query counts as no machine.
  return CreatedMachines(found, 2, &count) == JNI_OK ? count : 0;
}

JavaVM* Machine() {
  CCritSecLock lock(s_createLock);
  return s_vm;
}

bool Attach(JNIEnv** env, const char* source) {
  *env = nullptr;
  JavaVM* vm = nullptr;
  {
    // The lock is held from the check to the creation, so two threads cannot both find s_vm empty
    // and each create a machine.
    CCritSecLock lock(s_createLock);
    if (!s_vm) {
      LoadLibrary();
      if (!FindRunning(&s_vm, source)) {
        char option[kClassPathSize];
        const char* classPath = std::getenv("CLASSPATH");
        // An unset CLASSPATH gives an empty class path. Option and path together are cut at 2047
        // characters.
        std::snprintf(option, sizeof option, "-Djava.class.path=%s", classPath ? classPath : "");
        JavaVMOption options[1] = {{option, nullptr}};
        // JNI_FALSE makes the creation fail on an option the machine does not recognise, instead
        // of ignoring it.
        JavaVMInitArgs args{kJni12, 1, options, JNI_FALSE};
        JNIEnv* created = nullptr;
        if (CreateMachine(&s_vm, &created, &args) < 0) {
          s_vm = nullptr;
          return ErrStore(source, __LINE__), Err_(107, "Could not create JavaVM");
        }
        *env = created;
        // The creating thread is attached by the creation itself, so it already has its
        // environment and skips the attach below.
        return true;
      }
    }
    vm = s_vm;
  }
  // A thread that is attached already just gets its environment again, so calling Attach
  // repeatedly is harmless.
  if (vm->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr) != JNI_OK || !*env)
    return ErrStore(source, __LINE__), Err_(54, "Could not attach current thread to JVM");
  return true;
}

// Never creates a machine and reports no error: it returns false until some Attach has succeeded.
bool AttachWorker(JNIEnv** env) {
  JavaVM* vm = Machine();
  *env = nullptr;
  return vm && vm->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr) == JNI_OK && *env;
}

// A thread that attached must detach before it ends; its JNIEnv and local references are invalid
// from then on.
bool DetachWorker() {
  JavaVM* vm = Machine();
  return vm && vm->DetachCurrentThread() == JNI_OK;
}

}  // namespace javavm

// ---- the call wrappers ----

bool CJniCalls::Fail(int code, const char* fmt, ...) {
  // The message is formatted here, cut at 1023 characters, and passed on through "%s", so a
  // percent sign in a class name or signature is not read as a format again.
  char text[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return ErrStore(source, __LINE__), dev.Err(code, "%s", text);
}

// Has to follow each call into Java, because a pending exception makes further JNI calls illegal.
// Describing comes before clearing, as there is nothing left to print afterwards.
bool CJniCalls::CheckException(JNIEnv* env, const JniCodes::Wrapper& c) {
  if (!env->ExceptionCheck()) return true;
  env->ExceptionDescribe();
  env->ExceptionClear();
  return Fail(c.javaException, "Exception raised by Java method");
}

// On success *out is a local reference, which the caller has to delete and may use only on this
// thread.
bool CJniCalls::FindJavaClass(JNIEnv* env, jclass* out, const char* name) {
  const auto& c = codes.findClass;
  if (!env) return Fail(c.noEnv, "JavaVM not initialized/attached to thread");
  *out = env->FindClass(name);
  if (!CheckException(env, c)) return false;
  if (!*out) return Fail(c.notFound, "Could not find class '%s'\n", name);
  return true;
}

bool CJniCalls::FindJavaMethod(JNIEnv* env, jmethodID* out, jclass cls, const char* name, const char* signature) {
  const auto& c = codes.findMethod;
  if (!env) return Fail(c.noEnv, "JavaVM not initialized/attached to thread");
  *out = env->GetStaticMethodID(cls, name, signature);
  if (!CheckException(env, c)) return false;
  if (!*out) return Fail(c.notFound, "Could not find method '%s%s'\n", name, signature);
  return true;
}

// On success the caller owns the local reference in *cls; on failure it is null and there is
// nothing to release.
bool CJniCalls::FindStatic(JNIEnv* env, const char* className, const char* name, const char* signature, jclass* cls,
                           jmethodID* method) {
  *cls = nullptr;
  if (!FindJavaClass(env, cls, className)) return false;
  if (FindJavaMethod(env, method, *cls, name, signature)) return true;
  env->DeleteLocalRef(*cls);
  *cls = nullptr;
  return false;
}

bool CJniCalls::CallJavaStaticVoidMethod(JNIEnv* env, jclass cls, jmethodID method, const jvalue* args) {
  if (!env) return Fail(codes.callVoid.noEnv, "JavaVM not initialized/attached to thread");
  env->CallStaticVoidMethodA(cls, method, args);
  return CheckException(env, codes.callVoid);
}

// *out is written even when the method threw, so its value counts only if the result is true. The
// integer and float calls work alike.
bool CJniCalls::CallJavaStaticBooleanMethod(JNIEnv* env, jclass cls, jmethodID method, jboolean* out,
                                            const jvalue* args) {
  if (!env) return Fail(codes.callBoolean.noEnv, "JavaVM not initialized/attached to thread");
  *out = env->CallStaticBooleanMethodA(cls, method, args);
  return CheckException(env, codes.callBoolean);
}

bool CJniCalls::CallJavaStaticIntMethod(JNIEnv* env, jclass cls, jmethodID method, jint* out, const jvalue* args) {
  if (!env) return Fail(codes.callInt.noEnv, "JavaVM not initialized/attached to thread");
  *out = env->CallStaticIntMethodA(cls, method, args);
  return CheckException(env, codes.callInt);
}

bool CJniCalls::CallJavaStaticFloatMethod(JNIEnv* env, jclass cls, jmethodID method, jfloat* out,
                                          const jvalue* args) {
  if (!env) return Fail(codes.callFloat.noEnv, "JavaVM not initialized/attached to thread");
  *out = env->CallStaticFloatMethodA(cls, method, args);
  return CheckException(env, codes.callFloat);
}

bool CJniCalls::CallJavaStaticStringMethod(JNIEnv* env, jclass cls, jmethodID method, char* buffer, int size,
                                           const jvalue* args) {
  const auto& c = codes.callString;
  if (!env) return Fail(c.noEnv, "JavaVM not initialized/attached to thread");
  auto* text = static_cast<jstring>(env->CallStaticObjectMethodA(cls, method, args));
  if (!CheckException(env, c)) return false;
  // A Java null is an error here, not an empty string.
  if (!text) return Fail(c.notFound, "Error retrieving return value");
  const char* chars = env->GetStringUTFChars(text, nullptr);
  // Longer text is cut to size - 1 bytes and terminated; with size 0 the buffer is not touched.
  if (size > 0) std::snprintf(buffer, size, "%s", chars ? chars : "");
  if (chars) env->ReleaseStringUTFChars(text, chars);
  env->DeleteLocalRef(text);
  return true;
}

// "%NAME%" of a set variable becomes its value; anything else stays.
bool CJniCalls::ExpandEnvVars(const char* word, std::string* out) {
  out->clear();
  for (const char* p = word; *p;) {
    // "%%" has no name between its signs and is copied as it stands. With A=1 and X unset, "%X%A%"
    // gives "%X1": the first sign and X are copied, then the second sign opens "%A%".
    const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
    if (close && close > p + 1) {
      const std::string name(p + 1, close);
      if (const char* value = std::getenv(name.c_str())) {
        *out += value;
        // Continues behind the closing sign. The inserted value is not scanned again, so percent
        // signs inside it stay and expansion always ends.
        p = close + 1;
        continue;
      }
    }
    *out += *p++;
  }
  if (static_cast<int>(out->size()) > codes.expansionLimit)
    return Fail(codes.expansionOverflow, "Environmental variable expansion overflowed maximum allowed string length");
  return true;
}

void CJniCalls::DeleteArray(JNIEnv* env, jobjectArray array) {
  if (env && array) env->DeleteGlobalRef(array);
}

// The device name becomes the first element and the words of text follow, up to 512 elements in
// all. On failure *out is null; on success the caller frees it with DeleteArray.
bool CJniCalls::BuildSpeechChannelParams(JNIEnv* env, const char* dialogicName, const char* text, jobjectArray* out) {
  *out = nullptr;
  std::vector<std::string> words = {std::string("audio.Device=") + dialogicName};
  for (const char* p = text; *p && static_cast<int>(words.size()) < kMaxArrayElements;) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    if (end > p) {
      std::string expanded;
      // Expanding after the split keeps a value that contains spaces, such as a path, in one
      // element.
      if (!ExpandEnvVars(std::string(p, end).c_str(), &expanded)) return false;
      words.push_back(expanded);
    }
    p = end;
  }
  jclass stringClass = env->FindClass("java/lang/String");
  if (!stringClass) return env->ExceptionClear(), Fail(codes.firstElement, "Could not allocate jstring");
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(words.size()), stringClass, nullptr);
  env->DeleteLocalRef(stringClass);
  if (!array) return env->ExceptionClear(), Fail(codes.firstElement, "Could not allocate jstring");
  for (std::size_t i = 0; i < words.size(); ++i) {
    jstring word = env->NewStringUTF(words[i].c_str());
    if (!word) {
      env->ExceptionClear();
      env->DeleteLocalRef(array);
      return Fail(i == 0 ? codes.firstElement : codes.element, "Could not allocate jstring");
    }
    env->SetObjectArrayElement(array, static_cast<jsize>(i), word);
    // Deleted on each turn, as up to 512 local references would otherwise build up.
    env->DeleteLocalRef(word);
    if (env->ExceptionCheck()) {
      env->ExceptionDescribe();
      env->ExceptionClear();
      env->DeleteLocalRef(array);
      return Fail(codes.storeFault, "Exception raised by Java method");
    }
  }
  // The worker threads pass the array on: a global reference.
  *out = static_cast<jobjectArray>(env->NewGlobalRef(array));
  // The global reference keeps the array alive, so the local one can go.
  env->DeleteLocalRef(array);
  return *out != nullptr;
}
