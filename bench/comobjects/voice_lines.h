// The voice-object side of the calls benchmark, run in a process of its own
// (the benchmark program started again with kVoiceLinesArg).
#pragma once

inline constexpr const char* kVoiceLinesArg = "--voice-lines";

// bench_comobjects --voice-lines <lines> <work folder> <control name>
// One voice object per line, each on a thread of its own: answers, plays
// <work folder>/prompt.wav, collects four keys and hangs up, call after call.
// Writes its runtime folder (where the board's control socket is) to
// <work folder>/rundir and then <work folder>/ready once every line waits for
// calls, and ends once
// <work folder>/stop appears. Returns the process's exit code.
int ServeVoiceLines(int argc, char** argv);
