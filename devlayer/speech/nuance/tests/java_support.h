// Shared by the Java bridge tests: the voice-channel fixture with the
// process's virtual machine, and the stand-in bridge class's record of calls.
#pragma once
#include <string>

#include "../../../dialogic/tests/dxmedia_support.h"
#include "../src/javavm.h"

namespace javatest {

class JavaFixture : public dxtest::DxFixture {
 protected:
  void SetUp() override {
    DxFixture::SetUp();
    if (!javavm::LoadLibrary()) GTEST_SKIP() << "no libjvm.so: set JAVA_HOME or Velim.INI [Java] LibJvm";
    ASSERT_TRUE(javavm::Attach(&env, "test")) << LastText();
    Call("Reset", "()V");
  }

  // A static method of the stand-in NuVrSCMan with string arguments.
  std::string Call(const char* name, const char* signature, const char* a = nullptr, const char* b = nullptr) {
    jclass cls = env->FindClass("NuVrSCMan");
    if (!cls) return env->ExceptionClear(), "(no NuVrSCMan on CLASSPATH)";
    jmethodID method = env->GetStaticMethodID(cls, name, signature);
    jvalue args[2];
    args[0].l = a ? env->NewStringUTF(a) : nullptr;
    args[1].l = b ? env->NewStringUTF(b) : nullptr;
    std::string out;
    if (std::string(signature).ends_with("String;")) {
      auto* text = static_cast<jstring>(env->CallStaticObjectMethodA(cls, method, args));
      const char* chars = text ? env->GetStringUTFChars(text, nullptr) : nullptr;
      out = chars ? chars : "";
      if (chars) env->ReleaseStringUTFChars(text, chars);
      env->DeleteLocalRef(text);
    } else {
      env->CallStaticVoidMethodA(cls, method, args);
    }
    env->DeleteLocalRef(args[0].l);
    env->DeleteLocalRef(args[1].l);
    env->DeleteLocalRef(cls);
    return out;
  }

  std::string TakeCalls() { return Call("TakeCalls", "()Ljava/lang/String;"); }
  void Script(const char* key, const char* value) { Call("Script", "(Ljava/lang/String;Ljava/lang/String;)V", key, value); }

  JNIEnv* env = nullptr;
};

}  // namespace javatest
