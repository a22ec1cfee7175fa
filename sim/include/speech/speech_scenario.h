// The scenario control of the simulated speech engines: what the caller says
// next. Recognisers of every simulated engine take the queued utterances in
// order; an utterance queued for a channel goes only to that channel, one
// queued for no channel (null or "") to whichever recognition asks first.
//
// Channel names by engine: the recognition client's "audio.Device"
// configuration value; the OpenSpeech recogniser's session name; the
// SpeechPearl session's channel number ("1", "2", ...); the dialog-module
// session's name.
//
// The OpenSpeech recogniser and endpointer, the SpeechPearl recogniser and
// detector and the dialog modules also fail or dawdle on the calls a test
// scripts.
#pragma once

extern "C" {

// Queues one utterance: its words, the recogniser's confidence (0-100; 0 is a
// rejection) and its interpretation, "name=value ..." where a value is a
// number, a word, a "quoted text", {name=value ...} or [value ...] (null or
// empty: the words themselves). An empty text is silence: no speech at all.
void SpeechSimSay(const char* channel, const char* text, int confidence, const char* interpretation);
// Scripts an engine's failure: the next 'count' calls (0 or less: every call
// until cleared) of the engine function named 'function', its exported name
// such as "SWIrecRecognizerStart", "DS_SP_activateResource" or
// "ALTdmModuleExecute", do nothing and return 'status'. A busy engine is one
// that answers its busy status. "ServiceEvents" names the recognition
// client's calls of its audio provider's ServiceEvents.
void SpeechSimFail(const char* function, int status, int count);
// Holds the next 'count' calls (0 or less: every call until cleared) of the
// engine function 'function' for 'delayMs' milliseconds before they run.
void SpeechSimDelay(const char* function, int delayMs, int count);
// Holds the next call of 'function' until SpeechSimRelease (or
// SpeechSimClear) lets it run; SpeechSimWaitHeld is true once a call waits
// there, false when none came within 'timeoutMs'.
void SpeechSimHold(const char* function);
bool SpeechSimWaitHeld(const char* function, int timeoutMs);
void SpeechSimRelease(const char* function);
// Drops every queued utterance, every scripted failure and delay, and the
// audio and digits heard.
void SpeechSimClear();
// How many utterances wait.
int SpeechSimPending();
// The audio a recogniser heard on 'channel' through its audio provider since
// the last clear: copies at most 'size' bytes and gives the whole length.
int SpeechSimHeard(const char* channel, char* buffer, int size);
// The caller's digits a recogniser was handed on 'channel' through its audio
// provider since the last clear, each text as it came followed by "\n":
// copies at most 'size' bytes and gives the whole length.
int SpeechSimDigits(const char* channel, char* buffer, int size);
}
