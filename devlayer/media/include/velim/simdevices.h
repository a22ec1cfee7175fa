// Simulated conference, fax, text-to-speech and recognition devices: no board
// or speech engine behind them, for tests and demonstrations. Nothing installs
// them by itself: SimDevicesInstall puts their classes into the technology
// slots they stand in for, and SimDevicesWriteProfile writes their device
// entries. Errors are reported with the sources "SimConf", "SimFax",
// "SimTts" and "SimVr".
//
// Conference (slot R4CnfConf): parties join without a separate listen.
// Listening conference (slot R4MsConf): the same, but its parties listen to
//   it after they joined, as a board conference's do.
// Fax (slot R4FxFax): a send queues the documents' bytes, page count and the
//   sender's local id on a process-wide line; a receive on any simulated fax
//   device takes the oldest queued fax (waiting for one), writes its bytes
//   and reports the sender's id as the remote id. A TIFF document counts its
//   pages; a text or raw document counts one page. Every document is carried
//   whole, its bytes one after the other, whatever pages it exposes.
// Text-to-speech (slot NuTTS): speaks through its media partner (the profile's
//   proxy server); each character becomes 100 ms of a tone of its own at
//   8 kHz, 16-bit linear, so the played length follows the text.
// Recognition (slot NuVR): plays the prompt on its media partner, then takes
//   the next line of the results file named by Velim.INI [SimVR] ResultFile.
//   A line is "hypothesis|hypothesis...#field=value;field=value", a
//   hypothesis "score:word word ...", a word "text" or "text/id/score" (id 0
//   and the hypothesis score by default). Hypotheses count from 0, words
//   from 1. No line left: a recognition without hypotheses.
// Velim.INI [SimFax] ListenLaterMs: the fax's listens complete that many
//   milliseconds later instead of at once (as a board's routing may).
#pragma once
#include "velim/confdev.h"
#include "velim/enums.h"

class CTechProfile;

// Installs the simulated classes; false when a slot refuses them.
bool SimDevicesInstall();

struct SimDeviceCounts {
  int conf = 1;
  int listenConf = 0;
  int fax = 2;
  int tts = 1;
  int vr = 1;
};
// Writes the simulated devices' entries, and one simulated media device that
// the speech devices use as their partner when the profile has none yet.
bool SimDevicesWriteProfile(CTechProfile& profile, const SimDeviceCounts& counts);
