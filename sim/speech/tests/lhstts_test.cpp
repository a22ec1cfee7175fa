// The simulated L&H RealSpeak engine: speech through the callbacks in each
// output format, stopping, parameters, dictionaries, dictionary lists, maps
// and the extended forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "g711.h"
#include "speech/lhstts.h"

namespace {

// The device side: text from a string, audio into a vector.
struct Device {
  std::string text;
  // Source moves this on as it hands text out. A second TtsProcess on the same Device needs it set
  // back to 0, or Source reports the end of the text at once.
  std::size_t read = 0;
  std::vector<uint8_t> audio;
  // Destination gives this one block to the engine again and again, and the size stays 4096, so
  // the pointer it returned stays good. In an 8-bit format at 8 kHz it holds at most 4096 / 8000 =
  // 0.512 s.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(4096);
  int destinationCalls = 0;
  HTTSINSTANCE handle = nullptr;
  bool stopAfterFirstAudio = false;

  // Hands out the next piece of text, at most 'size' bytes. For "qel." and a large 'size' the
  // first call copies 4 bytes and succeeds; the next has nothing left, sets the count to 0 and
  // answers TTS_E_NULL_STRING, which is how the engine learns that the text has ended.
  static TTSRETVAL Source(void* app, void* out, uint32_t size, uint32_t* count) {
    auto* d = static_cast<Device*>(app);
    const std::size_t n = std::min<std::size_t>(size, d->text.size() - d->read);
    std::memcpy(out, d->text.data() + d->read, n);
    d->read += n;
    *count = static_cast<uint32_t>(n);
    return n == 0 ? TTS_E_NULL_STRING : TTS_SUCCESS;
  }
  // Takes the bytes the engine has filled and returns where to put the next ones. A call with size
  // 0 brings no audio and just asks for a buffer, as the very first call does.
  static void* Destination(void* app, uint16_t, void* data, uint32_t size, uint32_t* next) {
    auto* d = static_cast<Device*>(app);
    ++d->destinationCalls;
    // The bytes must be copied out here, because the same buffer goes back to the engine below and
    // will be overwritten.
    if (size) d->audio.insert(d->audio.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    // The stop comes from inside the callback, while TtsProcess is still running. The chunk has
    // been appended already, so the audio up to the stop is kept.
    if (size && d->stopAfterFirstAudio) TtsStop(d->handle);
    *next = static_cast<uint32_t>(d->buffer.size());
    return d->buffer.data();
  }
  static TTSRETVAL Event(void*, uint32_t, const void*) { return TTS_SUCCESS; }
};

TTS_INIT InitRecord(uint16_t output, uint16_t frequency) {
  // The value initialisation leaves the fields not set below at zero or null; a test that needs
  // another one, such as szLanguage, fills it in afterwards.
  TTS_INIT init{};
  init.nCallbacks = 3;
  init.pfnSource = Device::Source;
  init.pfnDest = Device::Destination;
  init.pfnEvent = Device::Event;
  init.nLanguage = 0;
  init.nVoice = 0;
  init.szLibLocation = "";
  init.nInputType = TTS_INPUT_TEXT;
  init.nInputCoding = TTS_CODING_ANSI;
  init.nOutputType = output;
  init.nFrequency = frequency;
  return init;
}

// Brings each output format to 16-bit samples, so that lengths and loudness can be compared
// between formats.
std::vector<int16_t> Decode(const std::vector<uint8_t>& audio, uint16_t output) {
  std::vector<int16_t> samples;
  if (output == TTS_LINEAR_16BIT) {
    // Two bytes make a sample, low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1
    // through the cast. The bound i + 1 drops an odd last byte instead of reading past the end.
    for (std::size_t i = 0; i + 1 < audio.size(); i += 2) samples.push_back(int16_t(audio[i] | (audio[i + 1] << 8)));
  } else {
    // One byte is one sample here. Whatever is neither linear nor mu-law is decoded as A-law, so a
    // further format would need its own branch.
    for (uint8_t b : audio) samples.push_back(output == TTS_MULAW_8BIT ? g711::LinearOfMuLaw(b) : g711::LinearOfALaw(b));
  }
  return samples;
}

// Sums the squares in double, where an int would overflow after a few loud samples. No samples
// give 0 rather than a division by zero.
double Rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t s : samples) sum += double(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

// Speaks 'text' with a fresh instance; the seconds of audio it gave.
double Speak(Device& d, uint16_t output, uint16_t frequency, const std::string& text, TTSRETVAL* status = nullptr) {
  TTS_INIT init = InitRecord(output, frequency);
  EXPECT_EQ(TtsInitialize(&d.handle, nullptr, &init, &d), TTS_SUCCESS);
  // The text can be set after the instance is made, since Source reaches it through the Device
  // pointer when the engine pulls it.
  d.text = text;
  // The status is handed back instead of being checked here, so the instance is released even when
  // synthesis fails and the caller decides what to expect.
  const TTSRETVAL s = TtsProcess(d.handle);
  if (status) *status = s;
  EXPECT_EQ(TtsUninitialize(d.handle), TTS_SUCCESS);
  // A frequency that is neither 8 nor 11 kHz counts as 22050. Counting samples rather than bytes
  // makes the formats agree: 8000 mu-law bytes at 8 kHz and 44100 linear bytes at 22 kHz are both
  // one second.
  const int rate = frequency == TTS_FREQ_8KHZ ? 8000 : frequency == TTS_FREQ_11KHZ ? 11025 : 22050;
  return double(Decode(d.audio, output).size()) / rate;
}

TEST(LHTtsSim, SpeechInEveryOutputFormat) {
  struct Case {
    uint16_t output, frequency;
  } cases[] = {{TTS_MULAW_8BIT, TTS_FREQ_8KHZ}, {TTS_ALAW_8BIT, TTS_FREQ_8KHZ}, {TTS_LINEAR_16BIT, TTS_FREQ_11KHZ},
               {TTS_LINEAR_16BIT, TTS_FREQ_22KHZ}};
  double first = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.output) + "/" + std::to_string(c.frequency));
    // A new Device for each format starts with no audio and the text unread; a shared one would
    // add the formats' audio together.
    Device d;
    TTSRETVAL status;
    const double seconds = Speak(d, c.output, c.frequency, "Your balance is twelve dollars and fifty cents.", &status);
    EXPECT_EQ(status, TTS_SUCCESS);
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 8.0);
    EXPECT_GT(Rms(Decode(d.audio, c.output)), 300) << "speech, not silence";
    // Source can't move 'read' beyond the text's size, so this holds just when the two are equal.
    EXPECT_GE(d.read, d.text.size()) << "the whole text was pulled";
    // The first format sets the length that the later ones are held to, within 0.05 s; 0 means
    // that none has been measured yet.
    if (first == 0) first = seconds;
    EXPECT_NEAR(seconds, first, 0.05) << "the same speech at every rate";
  }
}

TEST(LHTtsSim, EmptyTextGivesNoAudio) {
  Device d;
  // An exact comparison is sound here: no samples divided by the rate is exactly 0.
  EXPECT_EQ(Speak(d, TTS_MULAW_8BIT, TTS_FREQ_8KHZ, ""), 0.0);
  EXPECT_EQ(d.destinationCalls, 1) << "only the first buffer was asked for";
}

TEST(LHTtsSim, StopEndsTheSynthesisEarly) {
  Device whole, stopped;
  const std::string text = "This sentence is long enough to need many buffers of audio before it ends.";
  const double full = Speak(whole, TTS_MULAW_8BIT, TTS_FREQ_8KHZ, text);
  stopped.stopAfterFirstAudio = true;
  TTSRETVAL status;
  const double part = Speak(stopped, TTS_MULAW_8BIT, TTS_FREQ_8KHZ, text, &status);
  // A stop asked for by the application is not an error: TtsProcess still answers success, and
  // just the shorter audio shows it.
  EXPECT_EQ(status, TTS_SUCCESS);
  EXPECT_LT(part, full / 2);
}

TEST(LHTtsSim, RefusedSetUps) {
  Device d;
  TTS_SERVER server{"10.1.2.3", "tts", 4242};
  struct Case {
    const char* label;
    TTS_INIT init;
    TTS_SERVER* server;
    TTSRETVAL status;
  } cases[] = {
      {"output", InitRecord(3, TTS_FREQ_8KHZ), nullptr, TTS_E_BAD_OUTPUT},
      {"rate", InitRecord(TTS_MULAW_8BIT, 5), nullptr, TTS_E_BAD_FREQ},
      {"server never created", InitRecord(TTS_MULAW_8BIT, TTS_FREQ_8KHZ), &server, TTS_E_ENGINE_NOT_FOUND},
  };
  for (Case& c : cases) {
    HTTSINSTANCE h = nullptr;
    EXPECT_EQ(TtsInitialize(&h, c.server, &c.init, &d), c.status) << c.label;
  }
  // With TTS_USE_NAME in nLanguage the engine looks the language up by szLanguage, and a name it
  // doesn't know is refused.
  TTS_INIT unknown = InitRecord(TTS_MULAW_8BIT, TTS_FREQ_8KHZ);
  unknown.nLanguage = TTS_USE_NAME;
  unknown.szLanguage = "Atlantean";
  HTTSINSTANCE h = nullptr;
  EXPECT_EQ(TtsInitialize(&h, nullptr, &unknown, &d), TTS_E_BAD_LANG);
  // The scanner's probe: an installed engine answers a null handle, and not -1.
  EXPECT_EQ(TtsStop(nullptr), TTS_E_INVALIDINST);
  // The same server record was refused in the table above because no engine had been created for
  // it. The order matters from here on: create the engine, open and close the instance, then
  // remove the engine.
  EXPECT_EQ(TtsCreateEngine(&server), TTS_SUCCESS);
  TTS_INIT init = InitRecord(TTS_MULAW_8BIT, TTS_FREQ_8KHZ);
  ASSERT_EQ(TtsInitialize(&h, &server, &init, &d), TTS_SUCCESS);
  EXPECT_EQ(TtsUninitialize(h), TTS_SUCCESS);
  // The handle's value is stale now, and the engine must recognise that instead of using it.
  EXPECT_EQ(TtsUninitialize(h), TTS_E_INVALIDINST);
  EXPECT_EQ(TtsRemoveEngine(&server), TTS_SUCCESS);
  EXPECT_EQ(TtsRemoveEngine(&server), TTS_E_ENGINE_NOT_FOUND);
}

TEST(LHTtsSim, SpeedVolumeAndPitchRunFromOneToNine) {
  Device d;
  TTS_INIT init = InitRecord(TTS_MULAW_8BIT, TTS_FREQ_8KHZ);
  ASSERT_EQ(TtsInitialize(&d.handle, nullptr, &init, &d), TTS_SUCCESS);
  uint16_t value = 0;
  EXPECT_EQ(TtsGetParam(d.handle, TTS_RATE_PARAM, &value), TTS_SUCCESS);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(TtsSetParam(d.handle, TTS_RATE_PARAM, 9), TTS_SUCCESS);
  EXPECT_EQ(TtsSetParam(d.handle, TTS_VOLUME_PARAM, 0), TTS_E_INVALIDPARM);
  EXPECT_EQ(TtsSetParam(d.handle, TTS_VOLUME_PARAM, 10), TTS_E_INVALIDPARM);
  // An unknown parameter number gives another error than a known parameter with a value outside 1
  // to 9.
  EXPECT_EQ(TtsSetParam(d.handle, 77, 5), TTS_E_PARAMERROR);
  // The zeros are placeholders that TtsGetParams overwrites. Zero is outside the valid range, so a
  // value left unfilled would show.
  TTS_PARAM params[] = {{TTS_RATE_PARAM, 0}, {TTS_VOLUME_PARAM, 0}};
  EXPECT_EQ(TtsGetParams(d.handle, params, 2), TTS_SUCCESS);
  EXPECT_EQ(params[0].nValue, 9);
  // Still the default 5, so the refused values 0 and 10 changed nothing.
  EXPECT_EQ(params[1].nValue, 5);
  // The fastest speech is shorter than the default.
  d.text = "One two three four five six seven eight nine ten.";
  ASSERT_EQ(TtsProcess(d.handle), TTS_SUCCESS);
  const std::size_t fast = d.audio.size();
  // Both resets are needed before speaking again: the audio would otherwise pile up on the fast
  // run's, and Source would have no text left to give.
  d.audio.clear();
  d.read = 0;
  EXPECT_EQ(TtsSetParam(d.handle, TTS_RATE_PARAM, 5), TTS_SUCCESS);
  ASSERT_EQ(TtsProcess(d.handle), TTS_SUCCESS);
  // Written without fractions, this asks that the fast speech be under two thirds of the default:
  // 15000 bytes against 24000 pass (45000 < 48000), 16000 do not.
  EXPECT_LT(fast * 3, d.audio.size() * 2);
  EXPECT_EQ(TtsUninitialize(d.handle), TTS_SUCCESS);
}

std::string WriteDictionary(const char* name, const char* content) {
  std::string path = testing::TempDir() + name;
  // The unnamed stream is closed at the end of this statement, so the content is on disk before
  // the path goes to a loader.
  std::ofstream(path) << content;
  return path;
}

// A dictionary replaces whole words while it is enabled: its long
// replacement makes the speech longer.
TEST(LHTtsSim, UserDictionariesReplaceWords) {
  // The entry is in capitals while the text spoken below is "qel.", so the match must ignore case
  // and the full stop. The line starting with a semicolon is a comment in the dictionary.
  const std::string path = WriteDictionary("qel.dic", "; replacements\nQEL = the voice response system of the company\n");
  Device d;
  TTS_INIT init = InitRecord(TTS_MULAW_8BIT, TTS_FREQ_8KHZ);
  ASSERT_EQ(TtsInitialize(&d.handle, nullptr, &init, &d), TTS_SUCCESS);
  HTTSUSRDICT dict = nullptr;
  // The dictionary is loaded without an instance and takes effect on one when TtsEnableUsrDict
  // joins the two handles.
  ASSERT_EQ(TtsLoadUsrDict(nullptr, &dict, path.c_str()), TTS_SUCCESS);
  HTTSUSRDICT missing = nullptr;
  EXPECT_EQ(TtsLoadUsrDict(nullptr, &missing, "/no/such/file.dic"), TTS_E_UDCT_COULDNOTOPENFILE);
  auto speak = [&] {
    d.audio.clear();
    d.read = 0;
    d.text = "qel.";
    EXPECT_EQ(TtsProcess(d.handle), TTS_SUCCESS);
    return d.audio.size();
  };
  const std::size_t plain = speak();
  EXPECT_EQ(TtsEnableUsrDict(d.handle, dict), TTS_SUCCESS);
  const std::size_t replaced = speak();
  EXPECT_GT(replaced, plain * 2);
  EXPECT_EQ(TtsDisableUsrDict(d.handle, dict), TTS_SUCCESS);
  // Disabling must bring the short form back: the new length has to be under half of the replaced
  // one.
  EXPECT_LT(speak() * 2, replaced);
  EXPECT_EQ(TtsUnloadUsrDict(dict), TTS_SUCCESS);
  EXPECT_EQ(TtsEnableUsrDict(d.handle, dict), TTS_E_UDCT_INVALIDHNDL);
  EXPECT_EQ(TtsUninitialize(d.handle), TTS_SUCCESS);
}

TEST(LHTtsSim, DictionaryListsOfAnInstance) {
  Device d;
  TTS_INIT init = InitRecord(TTS_MULAW_8BIT, TTS_FREQ_8KHZ);
  ASSERT_EQ(TtsInitialize(&d.handle, nullptr, &init, &d), TTS_SUCCESS);
  const char* names[] = {"streets", "names"};
  EXPECT_EQ(TtsLoadG2PDictList(d.handle, 2, names), TTS_SUCCESS);
  uint32_t total = 0;
  EXPECT_EQ(TtsGetG2PDictTotal(d.handle, &total), TTS_SUCCESS);
  EXPECT_EQ(total, 2u);
  TTS_G2PDICT_ENTRY entries[4];
  uint32_t got = 0;
  // The second argument limits how many entries are written, and 'got' receives how many were. Two
  // are loaded but one is asked for, so just "streets" comes back. The limit must not exceed the
  // array's 4 elements.
  EXPECT_EQ(TtsGetG2PDictList(d.handle, 1, entries, &got), TTS_SUCCESS);
  EXPECT_EQ(got, 1u);
  EXPECT_STREQ(entries[0].szName, "streets");
  // The count of 1 takes just the first name, "streets", which leaves "names" for the checks
  // below.
  EXPECT_EQ(TtsUnloadG2PDictList(d.handle, 1, names), TTS_SUCCESS);
  EXPECT_EQ(TtsUnloadG2PDictList(d.handle, 1, names), TTS_E_NOT_FOUND);
  EXPECT_EQ(TtsGetG2PDictList(d.handle, 4, entries, &got), TTS_SUCCESS);
  EXPECT_EQ(got, 1u);
  EXPECT_STREQ(entries[0].szName, "names");
  EXPECT_EQ(TtsUninitialize(d.handle), TTS_SUCCESS);
}

TEST(LHTtsSim, MapsHoldTextsNumbersAndTruthValues) {
  HTTSMAP map = nullptr;
  ASSERT_EQ(TtsMapCreate(&map), TTS_SUCCESS);
  EXPECT_EQ(TtsMapSetChar(map, "voice", "f1"), TTS_SUCCESS);
  EXPECT_EQ(TtsMapSetU32(map, "frequency", 2), TTS_SUCCESS);
  EXPECT_EQ(TtsMapSetBool(map, "ssml", 1), TTS_SUCCESS);
  const char* text = nullptr;
  ASSERT_EQ(TtsMapGetChar(map, "voice", &text), TTS_SUCCESS);
  EXPECT_STREQ(text, "f1");
  // A text got from the map is given back through TtsMapFreeChar, so it has to be compared before
  // this call.
  EXPECT_EQ(TtsMapFreeChar(map, text), TTS_SUCCESS);
  EXPECT_EQ(TtsMapFreeChar(map, text), TTS_E_INVALIDPARM) << "freed once";
  uint32_t number = 0;
  EXPECT_EQ(TtsMapGetU32(map, "frequency", &number), TTS_SUCCESS);
  EXPECT_EQ(number, 2u);
  // A key that exists with another type is told apart from a missing key, which gives TTS_E_NO_KEY
  // below.
  EXPECT_EQ(TtsMapGetU32(map, "voice", &number), TTS_E_BAD_TYPE);
  int flag = 0;
  EXPECT_EQ(TtsMapGetBool(map, "ssml", &flag), TTS_SUCCESS);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(TtsMapGetBool(map, "absent", &flag), TTS_E_NO_KEY);
  EXPECT_EQ(TtsMapDestroy(map), TTS_SUCCESS);
  EXPECT_EQ(TtsMapDestroy(map), TTS_E_BAD_HANDLE);
  HTTSVECTOR vector = nullptr;
  ASSERT_EQ(TtsVectorCreate(&vector), TTS_SUCCESS);
  EXPECT_EQ(TtsVectorDestroy(vector), TTS_SUCCESS);
  EXPECT_EQ(TtsVectorDestroy(vector), TTS_E_BAD_HANDLE);
}

// The extended forms speak a map's text into the file the map names.
TEST(LHTtsSim, ExtendedFormsSpeakIntoAFile) {
  HTTSMAP params = nullptr, input = nullptr;
  ASSERT_EQ(TtsMapCreate(&params), TTS_SUCCESS);
  ASSERT_EQ(TtsMapCreate(&input), TTS_SUCCESS);
  TtsMapSetChar(params, "language", "British English");
  TtsMapSetU32(params, "outputtype", TTS_ALAW_8BIT);
  HTTSINSTANCE h = nullptr;
  ASSERT_EQ(TtsInitializeEx(&h, nullptr, params, nullptr), TTS_SUCCESS);
  const std::string file = testing::TempDir() + "spoken.al";
  TtsMapSetChar(input, "text", "Good morning.");
  // The refusal leaves the instance and the input map usable: the missing key is added and the
  // same pair then succeeds.
  EXPECT_EQ(TtsProcessEx(h, input), TTS_E_NO_KEY) << "no audio file named";
  TtsMapSetChar(input, "audiofile", file.c_str());
  ASSERT_EQ(TtsProcessEx(h, input), TTS_SUCCESS);
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> audio((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GT(audio.size(), 4000u);
  EXPECT_GT(Rms(Decode(audio, TTS_ALAW_8BIT)), 300);
  TTS_USRDICT_DATA data{"/no/such/file.dic", 1};
  HTTSDCTEG engine = nullptr;
  EXPECT_EQ(TtsLoadUsrDictEx(h, &data, &engine), TTS_E_UDCT_COULDNOTOPENFILE);
  EXPECT_EQ(TtsUninitialize(h), TTS_SUCCESS);
  TtsMapDestroy(params);
  TtsMapDestroy(input);
}

}  // namespace
