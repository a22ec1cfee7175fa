// Child for the spawn tests: prints its arguments one per line, except
//   --exit=N     exit code N
//   --env=NAME   print the value of NAME (or "<unset>")
//   --cwd        print the working directory
//   --stdin      copy stdin to stdout
//   --stderr=T   print T on stderr
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  int code = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--exit=", 0) == 0) {
      code = std::atoi(a.c_str() + 7);
    } else if (a.rfind("--env=", 0) == 0) {
      const char* v = getenv(a.c_str() + 6);
      std::printf("%s\n", v ? v : "<unset>");
    } else if (a == "--cwd") {
      char buf[4096];
      std::printf("%s\n", getcwd(buf, sizeof buf) ? buf : "?");
    } else if (a == "--stdin") {
      int c;
      while ((c = std::getchar()) != EOF) std::putchar(c);
    } else if (a.rfind("--stderr=", 0) == 0) {
      std::fprintf(stderr, "%s\n", a.c_str() + 9);
    } else {
      std::printf("%s\n", a.c_str());
    }
  }
  return code;
}
