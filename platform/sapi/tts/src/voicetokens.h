// The installed voices as tokens: id "<category>\Tokens\<engine voice id>".
#pragma once
#include <string>
#include <vector>

#include "sapi/tts/engine.h"

namespace sapitts {

const std::vector<sapi::tts::VoiceInfo>& InstalledVoices();
std::u16string TokenIdOf(const sapi::tts::VoiceInfo& voice);
// Null when no installed voice has that token id.
const sapi::tts::VoiceInfo* VoiceOfTokenId(const std::u16string& id);

}  // namespace sapitts
