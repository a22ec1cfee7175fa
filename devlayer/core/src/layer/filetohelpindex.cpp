// Error bases by reporting source. Each run lists its keys in order; the
// bases step by 1000 from the run's first base. Two keys repeat in a later
// run; the first row wins, so the repeats never match.
#include "velim/errors.h"

#include <strings.h>

#include <cstring>
#include <span>

namespace {

// A stretch of consecutive bases. The base of a key is not stored but follows from its position:
// firstBase plus 1000 for each key before it. Order in the lists is therefore part of the data.
// Putting a key in the middle, removing one or sorting a list would change the help index of every
// key after it in that run.
struct BaseRun {
  int firstBase;
  // Only a view of one of the static arrays below; the length comes from the array itself, so a
  // key added to a list is searched without any other change.
  std::span<const char* const> keys;
};

// Holds 53 keys, from 1000 for cf161to2 to 53000 for ffsstd. Only 54000 is free before the next
// run starts at 55000, so just one more key could be appended here without two keys sharing a
// base.
const char* const kFrom1000[] = {"cf161to2",       "cf162to1",        "cf16linto8lin",
                                 "cf4adpcmto8lin", "cf81to2",         "cf82to1",
                                 "cf8atolin",      "cf8linrate",      "cf8linto16lin",
                                 "cf8linto4adpcm", "cf8lintoa",       "cf8lintomu",
                                 "cf8mutolin",     "cfasciitouc",     "cfcopy",
                                 "cfuctoascii",    "confdev",         "convert",
                                 "critsec",        "cvt161to2",       "cvt162to1",
                                 "cvt16linto8lin", "cvt4adpcmto8lin", "cvt81to2",
                                 "cvt82to1",       "cvt8atolin",      "cvt8linrate",
                                 "cvt8linto16lin", "cvt8linto4adpcm", "cvt8lintoa",
                                 "cvt8lintomu",    "cvt8mutolin",     "cvtadpcm",
                                 "cvtasciitouc",   "cvtcopy",         "cvtinit",
                                 "cvtmgr",         "cvtpair",         "cvtstream",
                                 "cvtuctoascii",   "dataformat",      "dev",
                                 "devenumerator",  "devmgr",          "devmgrhelper",
                                 "devmonitor",     "devmonitorpair",  "dmiptrunkscanner",
                                 "event",          "faxdev",          "ffs",
                                 "ffsext",         "ffsstd"};
// Holds 53 keys, from 55000 for filestream to 107000 for rawfilestream, which leaves 108000 and
// 109000 unused. Mixed case in some keys has no effect, because the comparison ignores case.
const char* const kFrom55000[] = {"filestream",
                                  "FileToHelpIndex",
                                  "gcevent",
                                  "gl_scbus",
                                  "handlefactory",
                                  "hResultToStr",
                                  "ipf",
                                  "ipfentry",
                                  "ipfmgr",
                                  "mediadev",
                                  "nuvr",
                                  "nuvrscanner",
                                  "profile",
                                  "prompt",
                                  "promptbu",
                                  "promptstream",
                                  "r4agscanner",
                                  "r4agtrunk",
                                  "r4agtrunkenumerator",
                                  "r4agtrunkgs",
                                  "r4confscanner",
                                  "r4dcbconf",
                                  "r4dcbconfgs",
                                  "r4dcbconfscanner",
                                  "r4dxbaseenumerator",
                                  "r4dxbasescanner",
                                  "r4dxmedia",
                                  "r4dxmediaenumerator",
                                  "r4dxmediags",
                                  "r4dxmediascanner",
                                  "r4enumerator",
                                  "r4fxfax",
                                  "r4fxfaxenumerator",
                                  "r4fxfaxscanner",
                                  "R4GcMediaGS",
                                  "r4gctrunk",
                                  "r4gctrunkgs",
                                  "r4gctrunkscanner",
                                  "r4grtevent",
                                  "r4grtfax",
                                  "r4grtfaxgs",
                                  "r4grtfaxscanner",
                                  "r4grthandle",
                                  "r4handle",
                                  "r4msconf",
                                  "r4msconfscanner",
                                  "r4mstrunk",
                                  "r4mstrunkgs",
                                  "r4mstrunkscanner",
                                  "r4srldev",
                                  "r4xxconf",
                                  "r4xxconf2",
                                  "rawfilestream"};
// A single key in a run of its own, since the bases on both sides of it, 108000 and 109000 below
// and 111000 to 156000 above, belong to no key. Joining it to the run before would move it to
// 108000.
const char* const kFrom110000[] = {"routerinfo"};
// Seven keys, from 157000 for sapiaudio to 163000 for sapittsnotifysink; 164000 is not used.
const char* const kFrom157000[] = {
    "sapiaudio",    "sapiinit",  "sapitts",          "sapittsbufnotifysink",
    "sapittsevent", "sapittsgs", "sapittsnotifysink"};
// Holds 63 keys, from 165000 for sapittsscanner to 227000 for hizevent, with 228000 left free. The
// keys are not fully alphabetical: orveldebug and orvelglobal follow tonestream, and the last five
// come after wmevent. They must stay where they are, as their places fix their bases: orvelglobal
// is the 43rd key and so has 207000.
const char* const kFrom165000[] = {"sapittsscanner",
                                   "sapittsstreamhandle",
                                   "sapivr",
                                   "scanmgr",
                                   "scbusrouterinfo",
                                   "simmedia",
                                   "simmediascanner",
                                   "simtrunk",
                                   "simtrunkscanner",
                                   "spvr",
                                   "spvrevent",
                                   "spvrgs",
                                   "spvrscanner",
                                   "srlevent",
                                   "statepath",
                                   "stream",
                                   "streamer",
                                   "streamhandle",
                                   "streamhandlelist",
                                   "streamlist",
                                   "streammgr",
                                   "stringstream",
                                   "strtoenum",
                                   "swstreamhandle",
                                   "swvr",
                                   "swvrevent",
                                   "swvrgs",
                                   "swvrscanner",
                                   "tapievent",
                                   "tapimedia",
                                   "tapimediascanner",
                                   "tapiscanner",
                                   "tapitrunk",
                                   "tapitrunkscanner",
                                   "techprof",
                                   "techscanner",
                                   "textfile",
                                   "tifffilestream",
                                   "tone",
                                   "tonemgr",
                                   "tonestream",
                                   "orveldebug",
                                   "orvelglobal",
                                   "trunkdev",
                                   "trunkdevmediamonitor",
                                   "ttsdev",
                                   "ttsdevmonitor",
                                   "ovmath",
                                   "ovtimer",
                                   "version",
                                   "vfyenums",
                                   "vrdev",
                                   "vrhelper",
                                   "wave",
                                   "wavefilestream",
                                   "wavemedia",
                                   "wavemediascanner",
                                   "wmevent",
                                   "trunkdevtrunkmonitor",
                                   "r4hiztrunk",
                                   "r4hiztrunkgs",
                                   "r4hiztrunkscanner",
                                   "hizevent"};
// Holds 21 keys, from 229000 for gcextensiondata to 249000 for tpthelper, with 250000 left free.
// Both repeated keys are here. A search for r4mstrunkgs has already ended at 102000 and one for
// swvr at 189000, so 240000 and 248000 are not given out. The two rows still hold their places:
// without r4mstrunkgs, r4xxconfgs would slip from 241000 to 240000.
const char* const kFrom229000[] = {"gcextensiondata",
                                   "lhtts",
                                   "lhttsgs",
                                   "nutts",
                                   "nuttsscanner",
                                   "nuvrgs",
                                   "r4fxfaxgs",
                                   "r4gcbriscannerhelper",
                                   "r4gcipscannerhelper",
                                   "r4gcss7scannerhelper",
                                   "r4msconfgs",
                                   "r4mstrunkgs",
                                   "r4xxconfgs",
                                   "sapi5tts",
                                   "sapi5ttsscanner",
                                   "sapi5vr",
                                   "sapi5vrgs",
                                   "sapi5vrscanner",
                                   "sapi5ttsgs",
                                   "swvr",
                                   "tpthelper"};
// Holds 54 keys, from 251000 for MulticastEvent to 304000 for VrDevMonitor. No run follows, so
// keys appended at the end of this list cannot run into the bases of another.
const char* const kFrom251000[] = {"MulticastEvent",
                                   "MulticastMgr",
                                   "R4HotswapMulticastSource",
                                   "BufferedStream",
                                   "SilenceStream",
                                   "StreamMonitor",
                                   "LHTtsStreamMonitor",
                                   "Sapi5TTSStreamMonitor",
                                   "SapiTTSStreamMonitor",
                                   "Nu8Vr",
                                   "Nu8VrGS",
                                   "Nu8VrResultHandler",
                                   "Nu8VrScanner",
                                   "Nu8VrSpeechChan",
                                   "Nu8VrSpeechChanMgr",
                                   "OsrVr",
                                   "OsrVrGS",
                                   "OsrVrMedia",
                                   "OsrVrResultParser",
                                   "OsrVrScanner",
                                   "OsrVrSpeechChan",
                                   "OsrVrSpeechChanMgr",
                                   "R4SiTrunk",
                                   "R4SiTrunkGS",
                                   "R4SiTrunkScanner",
                                   "CF16LinRate",
                                   "CF16LinTo4ADPCM",
                                   "CF16LinTo8A",
                                   "CF16LinTo8Mu",
                                   "CF4ADPCMTo16Lin",
                                   "CF8ATo16Lin",
                                   "CF8MuTo16Lin",
                                   "Cvt16Linrate",
                                   "Cvt16LinrateCodeReview",
                                   "Cvt16LinTo4ADPCM",
                                   "Cvt16LinTo8A",
                                   "Cvt16LinTo8Mu",
                                   "Cvt8ATo16Lin",
                                   "Cvt8MuTo16Lin",
                                   "DevIdToDev",
                                   "FifoStream",
                                   "ProfileStore",
                                   "R4CnfConf",
                                   "R4ScBusFloatingSlotHelper",
                                   "RealTimeStream",
                                   "Sapi5TTSOutputStream",
                                   "Sapi5VRInputStream",
                                   "SAXParser",
                                   "SharedCnfDevice",
                                   "SharedDeviceMgr",
                                   "SharedGlobalCallDevice",
                                   "SharedVoiceDevice",
                                   "Cvt4ADPCMTo16Lin",
                                   // The recogniser's partner monitor reports under its own name.
                                   "VrDevMonitor"};

// Searched from top to bottom, and this order decides which row of a repeated key wins. Each first
// base must lie above the last base of the run before it, or two keys would share a base. A new
// array has no effect until it has a row here.
const BaseRun kRuns[] = {
    {1000, kFrom1000},     {55000, kFrom55000},   {110000, kFrom110000}, {157000, kFrom157000},
    {165000, kFrom165000}, {229000, kFrom229000}, {251000, kFrom251000},
};

// Returned as it is, without the code added, so reports from different unlisted sources cannot be
// told apart by their index. It is also the base of cf161to2, which gives the same number for code
// 0.
constexpr int kOutsideTable = 1000;

// The part after the last '/' or '\', up to its last '.'.
std::size_t StemLength(const char*& name) {
  // The caller's pointer is moved past the directory; the string itself is not changed. From
  // "src/r4gctrunk.cpp" the name becomes "r4gctrunk.cpp" and the result is 9, so the extension is
  // still there and the name must be used together with its length.
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  // Looked for only after the directory is gone, so a dot in a directory name does not count:
  // "v1.2/tone" gives the whole of "tone". Only the last extension is dropped, and "a.b.cpp" gives
  // "a.b".
  const char* dot = std::strrchr(name, '.');
  return dot ? static_cast<std::size_t>(dot - name) : std::strlen(name);
}

}  // namespace

// Turns a source name and a local code into one number, the base of the source plus the code. For
// "r4gctrunk.cpp" and code 7, the key is the 36th of the run that starts at 55000, so its base is
// 55000 + 35 * 1000 = 90000 and the result is 90007. Codes from 0 to 999 stay inside the block of
// their key; the function does not check this, and a larger code would land in the block of a
// following key.
int FileToHelpIndex(const char* source, int code) {
  // TakeReport passes null when no location is stored, and StemLength could not read that.
  if (!source) return kOutsideTable;
  std::size_t len = StemLength(source);
  for (const BaseRun& run : kRuns) {
    // Starts afresh for each run, which is what lets the unused bases between runs be skipped.
    int base = run.firstBase;
    for (const char* key : run.keys) {
      // The lengths must agree because strncasecmp looks at the first len characters only. Without
      // that test "str.cpp" would match the key "stream", and an empty stem would match the first
      // key of all.
      if (std::strlen(key) == len && strncasecmp(key, source, len) == 0) return base + code;
      // Steps for each key that did not match, so base always belongs to the key about to be
      // compared.
      base += 1000;
    }
  }
  return kOutsideTable;
}
