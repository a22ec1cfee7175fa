// Shared steps of the media builtins: the element's media device, the
// queue-or-play step every play builtin ends with, and file names.
#pragma once
#include <string>

#include "telephony/rm_builtin.h"

class CMediaDev;
class CPymDev;
class CStream;

CMediaDev& media_of(CPymDev& elem);
// Appends 'stream' (the builtin's own reference, released here) to the
// element's list; in play-list mode that is all ("1"), otherwise the list
// plays and the task waits for the end of the play.
void queue_or_play(CPymDev& elem, CStream* stream, const char* termDigits);
// Plays the element's list and releases it, whether the play started or not.
void play_list(CPymDev& elem, const char* termDigits);
// Argument k as a path on disk: UTF-8, '\' as separator, matched without
// regard to case; 'create' for a file that may not exist yet.
std::string arg_path(int k, bool create);

void register_media_lists();
void register_media_phrases();
void register_media_record();
void register_media_tones();
