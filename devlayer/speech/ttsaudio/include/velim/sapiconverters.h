// Gives the speech-interface objects the media layer's converters, so the
// synthesiser's audio reaches a device in the format its profile names
// (8 kHz mu-law on a voice channel). Idempotent; the devices call it on open.
#pragma once

bool InstallSapiTtsConverters();
