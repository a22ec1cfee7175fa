// The driver adapter's fax operations on the fax channels of the board
// tables (numbered from 1), the fax builtins' tables, and the fonts that the
// fax pages' text is set in. Engine thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board_tables.h"

constexpr int kDuNoFaxChannel = 9, kDuFaxSystem = 1, kDuBadAttribute = 59, kDuTooManyFiles = 70;

// The ASCII page settings of a text file: nine 16-bit fields, two bytes.
struct FaxAsciiSettings {
  std::array<std::uint16_t, 9> words{};
  std::array<std::uint8_t, 2> bytes{};
};

// One queued file of a fax; 'type' is 4 for the last entry, 1 for one
// another entry follows.
struct FaxFileEntry {
  std::uint16_t type = 0;
  int handle = -1;
  long offset = 0, length = 0;
  const FaxAsciiSettings* ascii = nullptr;
  std::uint16_t dataType = 0, pageContinuation = 0, width = 0;
  std::uint8_t resolution = 0, coding = 0;
};

struct FaxChannelEntry {
  std::vector<FaxFileEntry> files;
  int openFile = -1;       // of a receive or font load
  int fonts[2] = {0, 0};   // font handles, 0 none
};

struct FaxTables {
  std::size_t filesPerChannel = 0;
  std::vector<FaxChannelEntry> channels;  // channel 1 first
  std::array<std::uint8_t, 33> parameter{};
  FaxAsciiSettings ascii;
  bool voiceAndFax = false;  // the fax channels are voice channels too
};
FaxTables& fax_tables();
// The tables for the fax channels the board set-up opened.
void fax_build_tables(std::size_t filesPerChannel);
void fax_free_tables();

FxChannel* duGetFxChanPtr(int channel);
int du_fx_channel_count();

int du_fx_getparm(unsigned channel, unsigned parameter, void* value);
int du_fx_setparm(unsigned channel, unsigned parameter, void* value);
int du_fx_initstat(unsigned channel, int state);
int du_fx_send(unsigned channel, const std::vector<FaxFileEntry>& files, unsigned long mode);
int du_fx_rcvfax(unsigned channel, int fd, unsigned long flags);
int du_fx_stopch(unsigned channel);
int du_fx_loadfont(unsigned channel, int font);
// An attribute of the channel (kind 1-6, 8) into 'value'; 59 other kinds.
int du_fx_stat(unsigned channel, int kind, long* value);
// The voice channel of fax channel n (from 1), and the other way round; -9 none.
int du_fx_voice_channel(int channel);
int du_fx_channel_of_voice(int voice);

// A font from its face, height, style letters (I italic, U underline, B
// bold) and character set: 0 and its handle, or the error.
struct FaxFont {
  std::string face;
  int height = 0, weight = 0, charset = 0;
  bool italic = false, underline = false;
};
int du_make_font(const std::string& face, int height, const std::string& style, int charset, int* font);
int du_free_font(int font);
const FaxFont* du_font(int font);
