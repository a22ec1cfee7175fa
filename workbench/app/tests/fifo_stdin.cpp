// fifo_stdin <fifo> <program> [argument ...]: runs the program with the named
// pipe as its standard input, after writing its process id to <fifo>.pid.
// The installed-tree test names it in phonesim.ini: the phone that the run's
// line starts then takes its commands from the test as the run reaches them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fifo_stdin <fifo> <program> [argument ...]\n");
    return 2;
  }
  const std::string pidFile = std::string(argv[1]) + ".pid";
  if (FILE* out = std::fopen(pidFile.c_str(), "w")) {
    std::fprintf(out, "%d\n", static_cast<int>(getpid()));
    std::fclose(out);
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) {
    std::perror(argv[1]);
    return 1;
  }
  if (fd != STDIN_FILENO) close(fd);
  execv(argv[2], argv + 2);
  std::perror(argv[2]);
  return 1;
}
