/*
 * Turns the numeric codes of the OpenSpeech recogniser and endpointer into their symbolic names.
 * Four tables hold the pairs, and one search serves them all, so supporting another code takes one
 * more row. A number has meaning only within its own table: 1 is SWIrec_ERROR_OUT_OF_MEMORY as a
 * function result, SWIrec_STATUS_NO_MATCH as a status and SWIrec_PARSE_VALID_PREFIX as a parse
 * status, so the caller has to pick the function that fits where the code came from.
 */
#include "osrstatus.h"

#include <cstddef>

namespace {

struct Name {
  int value;
  const char* text;
};

// The array's length is deduced from the argument, so a table can grow without a count to
// maintain. The first matching row wins. The result is a string literal or the caller's fallback,
// so it is not null here and must not be freed.
template <std::size_t N>
const char* Find(const Name (&table)[N], int value, const char* unknown) {
  for (const Name& n : table)
    if (n.value == value) return n.text;
  return unknown;
}

// The codes jump from 23 to 28 and end with three large values, which is why rows are searched by
// value and not indexed. Code 25, for example, gives "Unknown SWIrecFuncResult".
constexpr Name kRecResults[] = {
    {0, "SWIrec_SUCCESS"},
    {1, "SWIrec_ERROR_OUT_OF_MEMORY"},
    {2, "SWIrec_ERROR_SYSTEM_ERROR"},
    {3, "SWIrec_ERROR_UNSUPPORTED"},
    {4, "SWIrec_ERROR_BUSY"},
    {5, "SWIrec_ERROR_INITPROC"},
    {6, "SWIrec_ERROR_INVALID_PARAMETER"},
    {7, "SWIrec_ERROR_INVALID_PARAMETER_VALUE"},
    {8, "SWIrec_ERROR_INVALID_DATA"},
    {9, "SWIrec_ERROR_INVALID_RULE"},
    {10, "SWIrec_ERROR_INVALID_WORD"},
    {11, "SWIrec_ERROR_INVALID_NBEST_INDEX"},
    {12, "SWIrec_ERROR_URI_NOT_FOUND"},
    {13, "SWIrec_ERROR_GRAMMAR_ERROR"},
    {14, "SWIrec_ERROR_AUDIO_OVERFLOW"},
    {15, "SWIrec_ERROR_BUFFER_OVERFLOW"},
    {16, "SWIrec_ERROR_NO_ACTIVE_GRAMMARS"},
    {17, "SWIrec_ERROR_GRAMMAR_NOT_ACTIVATED"},
    {18, "SWIrec_ERROR_NO_SESSION_NAME"},
    {19, "SWIrec_ERROR_INACTIVE"},
    {20, "SWIrec_ERROR_NO_DATA"},
    {21, "SWIrec_ERROR_SERVER_UNAVAILABLE"},
    {22, "SWIrec_ERROR_SERVER_CONNECTION_FAILED"},
    {23, "SWIrec_ERROR_SERVER_NO_CHANNELS_AVAILABLE"},
    {28, "SWIrec_ERROR_INVALID_MEDIA_TYPE"},
    {29, "SWIrec_ERROR_URI_TIMEOUT"},
    {30, "SWIrec_ERROR_URI_FETCH_ERROR"},
    {31, "SWIrec_ERROR_INVALID_SYSTEM_CONFIGURATION"},
    {32, "SWIrec_ERROR_INVALID_LANGUAGE"},
    {33, "SWIrec_ERROR_DUPLICATE_GRAMMAR"},
    {34, "SWIrec_ERROR_INVALID_CHAR"},
    {35, "SWIrec_ERROR_SERVER_NOT_ALLOCATED"},
    {36, "SWIrec_ERROR_SERVER_ALLOCATED"},
    {37, "SWIrec_ERROR_SERVER_FREED"},
    {0xFFFF, "SWIrec_ERROR_GENERIC_FAILURE"},
    {0x1FFFF, "SWIrec_ERROR_GENERIC_ERROR"},
    {0x2FFFF, "SWIrec_ERROR_GENERIC_FATAL_ERROR"},
};

// Errors are negative here, except for the three generic ones, which use the same positive values
// as the recogniser's table. The numbers -9 to -11 have no row and get the fallback text.
constexpr Name kEpResults[] = {
    {0, "SWIep_RESULT_SUCCESS"},
    {-1, "SWIep_ERROR_INIT_STATE_FAILED"},
    {-2, "SWIep_ERROR_OUT_OF_MEMORY"},
    {-3, "SWIep_ERROR_COLLECTION_ERROR"},
    {-4, "SWIep_ERROR_BUFFER_OVERFLOW"},
    {-5, "SWIep_ERROR_BUSY"},
    {-6, "SWIep_ERROR_INVALID_PARAMETER"},
    {-7, "SWIep_ERROR_INACTIVE"},
    {-8, "SWIep_ERROR_INVALID_DATA"},
    {-12, "SWIep_ERROR_UNSUPPORTED"},
    {-13, "SWIep_ERROR_SYSTEM_ERROR"},
    {-14, "SWIep_ERROR_NO_DATA"},
    {-15, "SWIep_ERROR_INVALID_PARAMETER_VALUE"},
    {-16, "SWIep_ERROR_INVALID_SYSTEM_CONFIGURATION"},
    {-17, "SWIep_ERROR_INVALID_MEDIA_TYPE"},
    {0xFFFF, "SWIep_ERROR_GENERIC_FAILURE"},
    {0x1FFFF, "SWIep_ERROR_GENERIC_ERROR"},
    {0x2FFFF, "SWIep_ERROR_GENERIC_FATAL_ERROR"},
};

// Status codes run from 0 to 10 without a gap; 11 or a negative number gets the fallback.
constexpr Name kRecStatuses[] = {
    {0, "SWIrec_STATUS_SUCCESS"},           {1, "SWIrec_STATUS_NO_MATCH"},
    {2, "SWIrec_STATUS_INCOMPLETE"},        {3, "SWIrec_STATUS_NON_SPEECH_DETECTED"},
    {4, "SWIrec_STATUS_SPEECH_DETECTED"},   {5, "SWIrec_STATUS_SPEECH_COMPLETE"},
    {6, "SWIrec_STATUS_MAX_CPU_TIME"},      {7, "SWIrec_STATUS_MAX_SPEECH"},
    {8, "SWIrec_STATUS_STOPPED"},           {9, "SWIrec_STATUS_REJECTED"},
    {10, "SWIrec_STATUS_NO_SPEECH_FOUND"},
};

constexpr Name kParseStatuses[] = {
    {0, "SWIrec_PARSE_COMPLETE"},
    {1, "SWIrec_PARSE_VALID_PREFIX"},
    {2, "SWIrec_PARSE_INCOMPLETE"},
    {3, "SWIrec_PARSE_INVALID"},
};

}  // namespace

// These four accept any integer: an unlisted code yields a text beginning with "Unknown", so the
// result can go straight into a message.
const char* SwiRecResultName(int result) { return Find(kRecResults, result, "Unknown SWIrecFuncResult"); }
const char* SwiEpResultName(int result) { return Find(kEpResults, result, "Unknown SWIepFuncResult"); }
const char* SwiRecStatusName(int status) { return Find(kRecStatuses, status, "Unknown SWIrecRecognizerStatus"); }
const char* SwiRecParseStatusName(int status) { return Find(kParseStatuses, status, "Unknown SWIrecParseStatus"); }
