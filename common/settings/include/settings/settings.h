// Settings key table and the .pym settings file.
//
// API note
//   settings_load(path, report)  loads every row from the file (defaults for
//       missing keys); each problem is passed to report(message) and makes the
//       load fail. settings_free() drops loaded texts (back to the defaults).
//   Rows: setting_row::IntRow / BoolRow / StrRow (e.g. setting_row::Task_MaxStringLength,
//       setting_row::KLC_GenerateLineMarks, setting_row::RLLs_RLL1 + i).
//   setting_int / setting_bool / setting_string (UTF-8 copy) / setting_string_w
//       (UTF-16 copy) read the current value; setting_string_ref gives a UTF-16
//       text that stays valid until settings_free (for exported wrappers).
//   setting_set_int / _bool / _string store the value and write it to the file
//       at once (false when the file write failed or the row is unknown).
//   setting_find_int / _bool / _string (section, key): row or -1; section and
//       key names are compared without regard to case, as the file does.
//   settings_get_* / settings_set_* / settings_default_* (section, key): any key;
//       table keys go through the table, other keys straight to the file.
//   setting_rewind + setting_next_int / _bool / _string iterate the rows.
//   All functions may be called from several threads.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace setting_row {

enum IntRow : int {
  Prio_ProcessClass = 0,
  Prio_GuiThread = 1,
  Prio_PrimaryThread = 2,
  PymBox_FontSize = 3,
  PymBox_FontWeight = 4,
  PymBox_FontRed = 5,
  PymBox_FontGreen = 6,
  PymBox_FontBlue = 7,
  PymBox_BkRed = 8,
  PymBox_BkGreen = 9,
  PymBox_BkBlue = 10,
  Log_MaxSizeKb = 11,
  TrayIcon_HWND = 12,
  Colors_Custom0 = 13,
  Colors_Custom1 = 14,
  Colors_Custom2 = 15,
  Colors_Custom3 = 16,
  Colors_Custom4 = 17,
  Colors_Custom5 = 18,
  Colors_Custom6 = 19,
  Colors_Custom7 = 20,
  Colors_Custom8 = 21,
  Colors_Custom9 = 22,
  Colors_Custom10 = 23,
  Colors_Custom11 = 24,
  Colors_Custom12 = 25,
  Colors_Custom13 = 26,
  Colors_Custom14 = 27,
  Colors_Custom15 = 28,
  DBF_MaxBases = 29,
  DBF_MaxBaseHandles = 30,
  DBF_MaxFields = 31,
  DBF_MaxRecHandles = 32,
  DBF_MaxRecBytes = 33,
  DBF_MaxRecs = 34,
  NTX_MaxOpen = 35,
  NTX_Buffers = 36,
  NTX_Clipper = 37,
  NTX_MaxKey = 38,
  File_MaxLocks = 39,
  Glb_Count = 40,
  Glb_VarBytes = 41,
  Msg_MaxCount = 42,
  Msg_MaxChars = 43,
  Msg_IntervalMs = 44,
  Sem_Count = 45,
  Task_MaxCount = 46,
  Task_MaxName = 47,
  Task_MaxStringLength = 48,
  Buf_Count = 49,
  R4_scPhraseWords = 50,
  R4_fxSendFiles = 51,
  R4_gcIEBytes = 52,
  Ser_Ports = 53,
  Ser_BuffKb = 54,
  Ser_IntervalMs = 55,
  DateTime_DST = 56,
  Exceptions_Handler = 57,
  KLC_Verbose = 58,
  KLC_StackDepth = 59,
  KLC_StackSize = 60,
  KLC_LongFileNameSupport = 61,
  GUI_AutoRefresh = 62,
  SRL_IntervalMs = 63,
  File_MaxHandles = 64,
  RLLParameters_MaxArgvLength = 65,
  IntCount = 66,
};

enum BoolRow : int {
  Load_DebugDLL = 0,
  GUI_ShowCtlPanel = 1,
  GUI_StopIfNoTasks = 2,
  GUI_EnableDialogs = 3,
  GUI_ConfirmStop = 4,
  PymBox_EnableCtrlBreak = 5,
  PymBox_ShowTime = 6,
  PymBox_FontItalic = 7,
  PymBox_Show = 8,
  Prio_GuiBoost = 9,
  Prio_PrimaryBoost = 10,
  Trace_Override = 11,
  Trace_Drivers = 12,
  Trace_Builtins = 13,
  Trace_ActiveX = 14,
  Trace_RLLs = 15,
  Trace_Pcode = 16,
  Trace_InOut = 17,
  Trace_Stack = 18,
  Trace_Vars = 19,
  Trace_Structs = 20,
  Trace_Layer = 21,
  Trace_OutputToPymBox = 22,
  Log_Buffer = 23,
  Log_Append = 24,
  Log_Commit = 25,
  Log_Unicode = 26,
  TrayIcon_Show = 27,
  TrayIcon_Animate = 28,
  DBF_AllowUnsafe = 29,
  NTX_PageErrFatal = 30,
  R4_Enable = 31,
  R4_scNshgup = 32,
  R4_scEnablePCPA = 33,
  KLC_ReportUnusedVariables = 34,
  KLC_GenerateLineMarks = 35,
  KLC_GenerateDebugSymbols = 36,
  RLLs_LoadEarly = 37,
  Task_ClearTaskOnChain = 38,
  Task_SynchronousFileIO = 39,
  BoolCount = 40,
};

enum StrRow : int {
  GUI_CtlPanelTitle = 0,
  GUI_AboutBoxText = 1,
  PymBox_Title = 2,
  PymBox_Font = 3,
  Log_Dir = 4,
  TrayIcon_Tooltip = 5,
  SearchPaths_Par = 6,
  SearchPaths_KX = 7,
  SearchPaths_IPF = 8,
  AutoStart_KXProgram1 = 9,
  AutoStart_KXProgram2 = 10,
  AutoStart_KXProgram3 = 11,
  AutoStart_KXProgram4 = 12,
  AutoStart_KXProgram5 = 13,
  AutoStart_KXProgram6 = 14,
  AutoStart_KXProgram7 = 15,
  AutoStart_KXProgram8 = 16,
  AutoStart_KXProgram9 = 17,
  AutoStart_KXProgram10 = 18,
  AutoStart_KXProgram11 = 19,
  AutoStart_KXProgram12 = 20,
  AutoStart_KXProgram13 = 21,
  AutoStart_KXProgram14 = 22,
  AutoStart_KXProgram15 = 23,
  AutoStart_KXProgram16 = 24,
  RLLs_RLL1 = 25,
  RLLs_RLL2 = 26,
  RLLs_RLL3 = 27,
  RLLs_RLL4 = 28,
  RLLs_RLL5 = 29,
  RLLs_RLL6 = 30,
  RLLs_RLL7 = 31,
  RLLs_RLL8 = 32,
  RLLs_RLL9 = 33,
  RLLs_RLL10 = 34,
  RLLs_RLL11 = 35,
  RLLs_RLL12 = 36,
  RLLs_RLL13 = 37,
  RLLs_RLL14 = 38,
  RLLs_RLL15 = 39,
  RLLs_RLL16 = 40,
  KLC_ListFileName = 41,
  Consts_Const1 = 42,
  Consts_Const2 = 43,
  Consts_Const3 = 44,
  Consts_Const4 = 45,
  Consts_Const5 = 46,
  Consts_Const6 = 47,
  Consts_Const7 = 48,
  Consts_Const8 = 49,
  Consts_Const9 = 50,
  Consts_Const10 = 51,
  Consts_Const11 = 52,
  Consts_Const12 = 53,
  Consts_Const13 = 54,
  Consts_Const14 = 55,
  Consts_Const15 = 56,
  Consts_Const16 = 57,
  KLs_Lib1 = 58,
  KLs_Lib2 = 59,
  KLs_Lib3 = 60,
  KLs_Lib4 = 61,
  KLs_Lib5 = 62,
  KLs_Lib6 = 63,
  KLs_Lib7 = 64,
  KLs_Lib8 = 65,
  FunFileDirs_Dir1 = 66,
  FunFileDirs_Dir2 = 67,
  FunFileDirs_Dir3 = 68,
  FunFileDirs_Dir4 = 69,
  FunFileDirs_Dir5 = 70,
  FunFileDirs_Dir6 = 71,
  FunFileDirs_Dir7 = 72,
  FunFileDirs_Dir8 = 73,
  FunFileDirs_Dir9 = 74,
  FunFileDirs_Dir10 = 75,
  FunFileDirs_Dir11 = 76,
  FunFileDirs_Dir12 = 77,
  FunFileDirs_Dir13 = 78,
  FunFileDirs_Dir14 = 79,
  FunFileDirs_Dir15 = 80,
  FunFileDirs_Dir16 = 81,
  FunFileDirs_Dir17 = 82,
  FunFileDirs_Dir18 = 83,
  FunFileDirs_Dir19 = 84,
  FunFileDirs_Dir20 = 85,
  FunFileDirs_Dir21 = 86,
  FunFileDirs_Dir22 = 87,
  FunFileDirs_Dir23 = 88,
  FunFileDirs_Dir24 = 89,
  FunFileDirs_Dir25 = 90,
  FunFileDirs_Dir26 = 91,
  FunFileDirs_Dir27 = 92,
  FunFileDirs_Dir28 = 93,
  FunFileDirs_Dir29 = 94,
  FunFileDirs_Dir30 = 95,
  FunFileDirs_Dir31 = 96,
  FunFileDirs_Dir32 = 97,
  IncludeFileDirs_Dir1 = 98,
  IncludeFileDirs_Dir2 = 99,
  IncludeFileDirs_Dir3 = 100,
  IncludeFileDirs_Dir4 = 101,
  IncludeFileDirs_Dir5 = 102,
  IncludeFileDirs_Dir6 = 103,
  IncludeFileDirs_Dir7 = 104,
  IncludeFileDirs_Dir8 = 105,
  IncludeFileDirs_Dir9 = 106,
  IncludeFileDirs_Dir10 = 107,
  IncludeFileDirs_Dir11 = 108,
  IncludeFileDirs_Dir12 = 109,
  IncludeFileDirs_Dir13 = 110,
  IncludeFileDirs_Dir14 = 111,
  IncludeFileDirs_Dir15 = 112,
  IncludeFileDirs_Dir16 = 113,
  IncludeFileDirs_Dir17 = 114,
  IncludeFileDirs_Dir18 = 115,
  IncludeFileDirs_Dir19 = 116,
  IncludeFileDirs_Dir20 = 117,
  IncludeFileDirs_Dir21 = 118,
  IncludeFileDirs_Dir22 = 119,
  IncludeFileDirs_Dir23 = 120,
  IncludeFileDirs_Dir24 = 121,
  IncludeFileDirs_Dir25 = 122,
  IncludeFileDirs_Dir26 = 123,
  IncludeFileDirs_Dir27 = 124,
  IncludeFileDirs_Dir28 = 125,
  IncludeFileDirs_Dir29 = 126,
  IncludeFileDirs_Dir30 = 127,
  IncludeFileDirs_Dir31 = 128,
  IncludeFileDirs_Dir32 = 129,
  StrCount = 130,
};

}  // namespace setting_row

using SettingsReporter = std::function<void(const std::string& message)>;

bool settings_load(const std::string& path, const SettingsReporter& report);
void settings_free();
// Full path of the loaded file; empty before a load or when it could not be formed.
std::string settings_file_name();

int setting_int(int row);
bool setting_bool(int row);
std::string setting_string(int row);
std::u16string setting_string_w(int row);
const char16_t* setting_string_ref(int row);

bool setting_set_int(int row, int value);
bool setting_set_bool(int row, bool value);
bool setting_set_string(int row, std::string_view text);

int setting_default_int(int row);
bool setting_default_bool(int row);
std::string setting_default_string(int row);

int setting_find_int(std::string_view section, std::string_view key);
int setting_find_bool(std::string_view section, std::string_view key);
int setting_find_string(std::string_view section, std::string_view key);

template <class T>
struct SettingInfo {
  int row;
  std::string section;
  std::string key;
  T value;
  T def;
};
void setting_rewind();
bool setting_next_int(SettingInfo<int>& info);
bool setting_next_bool(SettingInfo<bool>& info);
bool setting_next_string(SettingInfo<std::string>& info);

// Any section and key (the engine's exported settings functions wrap these).
int settings_get_int(std::string_view section, std::string_view key);
bool settings_set_int(std::string_view section, std::string_view key, int value);
bool settings_get_bool(std::string_view section, std::string_view key);
bool settings_set_bool(std::string_view section, std::string_view key, bool value);
// Table key: current text; other key: the file's value, at most 511 characters.
std::u16string settings_get_string(std::string_view section, std::string_view key);
bool settings_set_string(std::string_view section, std::string_view key, std::string_view text);
int settings_default_int(std::string_view section, std::string_view key);
bool settings_default_bool(std::string_view section, std::string_view key);
std::string settings_default_string(std::string_view section, std::string_view key);
