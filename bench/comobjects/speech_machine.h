// The machine of the speech benchmarks: a Windows and runtime folder of
// their own with a simulated board of four analog lines, the recognisers
// and text-to-speech devices on its voice channels (profile scanned by the
// build's profcli, personality "Anna" speaking English), the voice,
// recognition and text-to-speech object libraries registered, the
// stand-in log server counting lines, and a voice object that has answered
// a call on line 1 (its voice channel is the speech devices' partner).
#pragma once
#include "com/dispatch.h"

#include <functional>
#include <string>
#include <vector>

// False with a message on stderr when a step fails.
bool PrepareSpeechMachine();
void EndSpeechMachine();

com::ComPtr<IDispatch> CreateObject(const char16_t* progId);
HRESULT CallMember(IDispatch* object, const char16_t* name, std::vector<com::Variant> args = {},
                   com::Variant* result = nullptr);
// Handles the thread's messages until 'done' holds (at most 'ms').
bool PumpWhile(const std::function<bool()>& done, int ms);
std::string SpeechPath(const std::string& name);
// What the caller on line 1 heard since the last call, in seconds of 8 kHz
// mu-law (the speech devices' audio), the captures cleared.
double TakeHeardSeconds();
// The caller on line 1 says 'text' after 'leadMs' of silence; the seconds
// of audio it plays, 0 when espeak-ng failed.
double CallerSays(const std::string& text, int leadMs, int trailMs);
