// Names of the OpenSpeech libraries' results and statuses, as the OSR
// recogniser's messages give them.
#pragma once

const char* SwiRecResultName(int result);
const char* SwiEpResultName(int result);
const char* SwiRecStatusName(int status);
const char* SwiRecParseStatusName(int status);
