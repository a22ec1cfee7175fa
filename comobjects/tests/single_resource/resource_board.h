// What the tests of the single-resource objects share: a Windows and
// runtime folder with the device profile of a simulated board of four analog
// lines and their voice channels, the recognisers and text-to-speech devices
// on those channels (scanned by profcli) and a personality "Anna" speaking
// English, the object libraries registered, the stand-in log server, a
// voice object holding trunk 0 and voice channel 0 (the speech devices'
// partner), and objects created by ProgID and driven through
// IDispatch::Invoke as a script host drives them.
#pragma once
#include "com/classreg.h"
#include "com/dispatch.h"
#include "sim_board_test.h"

#include <string>
#include <vector>

namespace srtest {

using simboardtest::ObjectError;
using simboardtest::WriteFile;

// The RES_TYPE and DEV_STATE values the tests pass and expect.
constexpr long kResTypeTrunk = 1;
constexpr long kStateIdle = 3;

com::Variant S(const std::string& text);
com::Variant I(long v);
std::string Text(const com::Variant& v);

class ResourceBoardTest : public simboardtest::SimBoardTest {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A new object by ProgID (error pop-ups are off for the module).
  static com::ComPtr<IDispatch> Create(const char16_t* progId);
  // A member by name with its arguments in order (the rest take their defaults).
  static HRESULT Call(IDispatch* object, const char16_t* name, std::vector<com::Variant> args = {},
                      com::Variant* result = nullptr);
  static HRESULT Get(IDispatch* object, const char16_t* name, com::Variant* result);
  static HRESULT Put(IDispatch* object, const char16_t* name, const com::Variant& value);
  // Until the object's device is Idle (at most 'ms').
  static bool Idle(IDispatch* object, int ms);
  // Seconds of 8 kHz mu-law the caller on line 1 heard since the captures were cleared.
  static double HeardSeconds();
  // The voice object rings line 1 and answers it: the caller is connected
  // to voice channel 0.
  void AnswerLine();
  // The voice object lets go of trunk and voice channel 0.
  void ReleaseLine();
  com::ComPtr<IDispatch> voice_;
};

// The simulated board of the tests (four analog lines whose voice channels
// carry fax resources, and a DCB conference board), as its file says it.
std::string BoardText();
// Writes 'ms' of mu-law silence.
std::string MulawSilence(int ms);
// espeak-ng speaking 'text' as 8 kHz mu-law.
std::string SpokenMulaw(const std::string& text);

}  // namespace srtest
