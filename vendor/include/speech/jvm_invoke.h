// The invocation functions of a Java virtual machine library ("jvm.dll",
// else "javai.dll"): find the machines already running in the process,
// create one, or ask for the default start arguments. Our own declarations;
// the machine and its environment are opaque here. One declaration per
// function, every parameter named: the wrapper generator reads them.
#pragma once
#include <cstdint>

extern "C" {

// 0 success, negative failure.
typedef int32_t JvmStatus;
constexpr JvmStatus JVM_OK = 0;
constexpr JvmStatus JVM_FAILED = -1;

struct JavaMachine;
struct JavaEnvironment;

// One "-D..." or "-Xmx..." option of the start arguments.
struct JavaOption {
  char* optionString;
  void* extraInfo;
};

struct JavaStartArgs {
  int32_t version;
  int32_t nOptions;
  JavaOption* options;
  uint8_t ignoreUnrecognized;
};

JvmStatus JNI_GetDefaultJavaVMInitArgs(JavaStartArgs* pVMArgs);
JvmStatus JNI_CreateJavaVM(JavaMachine** ppVM, JavaEnvironment** ppEnv, JavaStartArgs* pVMArgs);
JvmStatus JNI_GetCreatedJavaVMs(JavaMachine** pVMs, int32_t bufLen, int32_t* plNumJVMs);
}
