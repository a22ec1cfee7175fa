// Built only where no JDK was found: says why the Java bridge tests are absent.
#include <gtest/gtest.h>

TEST(NuanceJavaBridge, SkippedWithoutAJdk) {
  GTEST_SKIP() << "no JDK (jni.h) was found when the build was configured: the Nuance SpeechObjects and Vocalizer "
                  "devices and their tests are not built; install openjdk-17-jdk-headless";
}
