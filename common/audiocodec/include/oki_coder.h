// The one 4-bit OKI (Dialogic) ADPCM coder of the system, decoding as
// sox -t vox does: the predictor runs in 16-bit units with its low four bits
// clear (12-bit precision), the steps being the OKI table times 16.
#pragma once

namespace oki {

struct Coder {
  int predictor = 0;   // the last sample, 16-bit
  int index = 0;       // into kStepSize
};

// Takes one code (the low four bits) and gives the next 16-bit sample.
int Decode(Coder& c, int code);
// The code of a 16-bit sample (its distance from the prediction in quarter
// steps, at most 7); the coder then follows the decoder.
int Encode(Coder& c, int sample);

}  // namespace oki
