// One-line texts of board events for traces and event descriptions.
#pragma once

// The event's name and the details that matter for it, cut to 'size'
// (terminator included). 'data' is the event's data block or null.
void GetEventText(long dev, long type, const void* data, char* text, int size);
