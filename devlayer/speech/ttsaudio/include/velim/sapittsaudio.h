// What both speech-interface devices do with their audio stream: the
// format from the device's profile entry, and how far the media partner
// has played.
#pragma once

class CDataFormat;
class CDev;
class CStream;

// REGID_AudioFormatCoding ... ChannelCount of the device, each 0 read as
// 8 kHz 8-bit mono mu-law's value. False when the profile cannot be read.
bool ReadSapiChannelFormat(CDev& dev, CDataFormat* format);

// The byte offset the partner has played, estimated from its last read:
// 32,768 bytes are taken to sit in its buffers and 8 bytes pass a
// millisecond. -1 before its first read.
long EstimatePlayedOffset(CStream& stream);
