// The simulated board both sides of the calls benchmark run on: analog
// boards of 24 lines, time ten times faster than real, no audio captured.
#pragma once
#include <string>

inline constexpr int kBenchLinesPerBoard = 24;
inline constexpr int kBenchTimeScale = 10;

// The [Simulator] section with the given control socket ("off": none).
inline std::string BenchBoardHeader(const std::string& control) {
  return "[Simulator]\nTimeScale=" + std::to_string(kBenchTimeScale) + "\nCapture=off\nControl=" + control + "\n";
}

// The [BoardN] sections of 'lines' analog lines.
inline std::string BenchBoards(int lines) {
  std::string text;
  for (int b = 1; b * kBenchLinesPerBoard <= lines; ++b)
    text += "[Board" + std::to_string(b) + "]\nKind=analog\nChannels=" + std::to_string(kBenchLinesPerBoard) + "\n";
  return text;
}
