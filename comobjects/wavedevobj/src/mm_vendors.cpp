/*
 * Turns a numeric manufacturer id into a readable vendor name by searching a fixed table, with a
 * general text for ids the table does not hold.
 */
#include "mm_vendors.h"

namespace wavedevobj {

namespace {

// The name points to a string literal, so it is valid for the whole run and nobody frees it.
struct Vendor {
  int id;
  const char* name;
};

// The ids ascend but have gaps (4 is followed by 20, 69 by 73, 90 by 93), so an id cannot serve as
// an index. Names may repeat: 56 and 74 carry the same one, so a name does not lead back to a
// single id.
constexpr Vendor kVendors[] = {
    {2, "Creative Labs, Inc"},
    {3, "Media Vision, Inc."},
    {4, "Fujitsu Corp."},
    {20, "Artisoft, Inc."},
    {21, "Turtle Beach, Inc."},
    {22, "IBM Corporation"},
    {23, "Vocaltec LTD."},
    {24, "Roland"},
    {25, "DSP Solutions, Inc."},
    {26, "NEC"},
    {27, "ATI"},
    {28, "Wang Laboratories, Inc"},
    {29, "Tandy Corporation"},
    {30, "Voyetra"},
    {31, "Antex Electronics Corporation"},
    {32, "ICL Personal Systems"},
    {33, "Intel Corporation"},
    {34, "Advanced Gravis"},
    {35, "Video Associates Labs, Inc."},
    {36, "InterActive Inc"},
    {37, "Yamaha Corporation of America"},
    {38, "Everex Systems, Inc"},
    {39, "Echo Speech Corporation"},
    {40, "Sierra Semiconductor Corp"},
    {41, "Computer Aided Technologies"},
    {42, "APPS Software International"},
    {43, "DSP Group, Inc"},
    {44, "microEngineering Labs"},
    {45, "Computer Friends, Inc."},
    {46, "ESS Technology"},
    {47, "Audio, Inc."},
    {48, "Motorola, Inc."},
    {49, "Canopus, co., Ltd."},
    {50, "Seiko Epson Corporation"},
    {51, "Truevision"},
    {52, "Aztech Labs, Inc."},
    {53, "Videologic"},
    {54, "SCALACS"},
    {55, "Korg Inc."},
    {56, "Audio Processing Technology"},
    {57, "Integrated Circuit Systems, Inc."},
    {58, "Iterated Systems, Inc."},
    {59, "Metheus"},
    {60, "Logitech, Inc."},
    {61, "Winnov, Inc."},
    {62, "NCR Corporation"},
    {63, "EXAN"},
    {64, "AST Research Inc."},
    {65, "Willow Pond Corporation"},
    {66, "Sonic Foundry"},
    {67, "Vitec Multimedia"},
    {68, "MOSCOM Corporation"},
    {69, "Silicon Soft, Inc."},
    {73, "Supermac"},
    {74, "Audio Processing Technology"},
    {76, "Speech Compression"},
    {78, "Dolby Laboratories"},
    {79, "OKI"},
    {80, "AuraVision Corporation"},
    {81, "Ing C. Olivetti & C., S.p.A."},
    {82, "I/O Magic Corporation"},
    {83, "Matsushita Electric Industrial Co., LTD."},
    {84, "Control Resources Limited"},
    {85, "Xebec Multimedia Solutions Limited"},
    {86, "New Media Corporation"},
    {87, "Natural MicroSystems"},
    {88, "Lyrrus Inc."},
    {89, "Compusic"},
    {90, "OPTi Computers Inc."},
    {93, "Dialogic Corporation"},
};

}  // namespace

// Compares the entries from the top until one matches: 20 gives "Artisoft, Inc." at the fourth
// entry, while 70 runs through the table and gives "Unknown vendor". The result is never null, so
// callers can print it directly, but they must not free it. Negative and zero ids take the same
// path as other unlisted ones.
const char* VendorName(int manufacturerId) {
  for (const Vendor& v : kVendors)
    if (v.id == manufacturerId) return v.name;
  return "Unknown vendor";
}

}  // namespace wavedevobj
