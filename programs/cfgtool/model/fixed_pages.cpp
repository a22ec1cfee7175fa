#include "fixed_pages.h"

#include "settings/settings.h"

namespace cfgtool {
namespace {

using K = ControlKind;
namespace r = setting_row;

constexpr ControlDef kSystem[] = {
    {K::CheckBool, 1007, "&Use Debug DLL", r::Load_DebugDLL},
    {K::CheckBool, 1130, "Use Synchronous &IO", r::Task_SynchronousFileIO},
    {K::CheckInt, 1008, "Handle &exceptions", r::Exceptions_Handler, 2, 1},
    {K::EditInt, 1010, "Maximum QEL &task name length", r::Task_MaxName, 1, 0, true, 1, 65535},
    {K::EditInt, 1009, "Maximum &number of tasks", r::Task_MaxCount, 1, 0, true, 1, 32000},
    {K::EditInt, 1128, "Maximum QEL &string length", r::Task_MaxStringLength, 1, 0, true, 127, 65535},
};

constexpr ComboEntry kProcessClasses[] = {{"Idle", 64}, {"Normal", 32}, {"High", 128}, {"Real-time", 256}};
constexpr ComboEntry kThreadPriorities[] = {{"Idle", -15},        {"Lowest", -2}, {"Below Normal", -1},
                                            {"Normal", 0},        {"Above Normal", 1}, {"Highest", 2},
                                            {"Time Critical", 15}};
constexpr const char kUnknownClass[] = "Priority class value %d is unrecognized: defaulting to 'Normal' priority class";
constexpr const char kUnknownPriority[] = "Priority value %d is unrecognized: defaulting to 'Normal' priority";

constexpr ControlDef kPriorities[] = {
    {K::Combo, 1018, "&Process", r::Prio_ProcessClass, 1, 0, false, 0, 0, kProcessClasses, 32, kUnknownClass},
    {K::Combo, 1017, "Primary &thread", r::Prio_PrimaryThread, 1, 0, false, 0, 0, kThreadPriorities, 0,
     kUnknownPriority, 1020},
    {K::Combo, 1019, "&GUI thread", r::Prio_GuiThread, 1, 0, false, 0, 0, kThreadPriorities, 0, kUnknownPriority,
     1021},
    {K::CheckBool, 1021, "Enable &boosting", r::Prio_GuiBoost},
    {K::CheckBool, 1020, "&Enable boosting", r::Prio_PrimaryBoost},
};

constexpr ComboEntry kLongNames[] = {{"Long name only", 1}, {"Long then truncated", 2}, {"Truncated", 3}};

constexpr ControlDef kKlc[] = {
    {K::CheckBool, 1029, "&Generate debug symbols", r::KLC_GenerateDebugSymbols},
    {K::CheckBool, 1030, "Generate line &marks", r::KLC_GenerateLineMarks},
    {K::CheckBool, 1031, "Report &unused variables", r::KLC_ReportUnusedVariables},
    {K::EditString, 1034, "&List file name", r::KLC_ListFileName},
    {K::EditInt, 1036, "Stack &bytes", r::KLC_StackSize},
    {K::EditInt, 1035, "S&tack depth", r::KLC_StackDepth},
    {K::Slider, 1033, "Output d&etail", r::KLC_Verbose, 1, 0, true, 0, 9},
    {K::Combo, 1095, "Long file &name support", r::KLC_LongFileNameSupport, 1, 0, false, 0, 0, kLongNames, 0},
};

constexpr ControlDef kTracing[] = {
    {K::CheckBool, 1017, "Override &trace() calls", r::Trace_Override},
    {K::CheckBool, 1010, "&ActiveX object access", r::Trace_ActiveX, 1, 0, false, 0, 0, {}, 0, nullptr, 1017},
    {K::CheckBool, 1014, "B&efore function calls", r::Trace_InOut, 1, 0, false, 0, 0, {}, 0, nullptr, 1017},
    {K::CheckBool, 1018, "&Built-in functions", r::Trace_Builtins, 1, 0, false, 0, 0, {}, 0, nullptr, 1017},
    {K::CheckBool, 1012, "Driver/API &function calls", r::Trace_Drivers, 1, 0, false, 0, 0, {}, 0, nullptr, 1017},
    {K::CheckBool, 1015, "DOS-&Windows translation &layer", r::Trace_Layer, 1, 0, false, 0, 0, {}, 0, nullptr, 1017},
    {K::CheckBool, 1019, "&P-code instructions", r::Trace_Pcode, 1, 0, false, 0, 0, {}, 0, nullptr, 1017},
    {K::CheckBool, 1011, "&RLL Calls", r::Trace_RLLs, 1, 0, false, 0, 0, {}, 0, nullptr, 1017},
    {K::CheckBool, 1020, "P-code stac&k", r::Trace_Stack, 1, 0, false, 0, 0, {}, 0, nullptr, 1017},
    {K::CheckBool, 1013, "API &structures", r::Trace_Structs, 1, 0, false, 0, 0, {}, 0, nullptr, 1017},
    {K::CheckBool, 1021, "P-code var&iables", r::Trace_Vars, 1, 0, false, 0, 0, {}, 0, nullptr, 1017},
    {K::CheckBool, 1016, "Output tracing to &QELBox", r::Trace_OutputToPymBox, 1, 0, false, 0, 0, {}, 0, nullptr,
     1017},
};

constexpr ControlDef kLogging[] = {
    {K::CheckBool, 1015, "&Append to existing log", r::Log_Append},
    {K::CheckBool, 1014, "&Buffer output", r::Log_Buffer},
    {K::CheckBool, 1127, "&Commit each write", r::Log_Commit},
    {K::CheckBool, 1129, "Output as &Unicode", r::Log_Unicode},
    {K::EditString, 1011, "&Log file directory", r::Log_Dir},
    {K::EditUnsigned, 1016, "&Maximum log file size (KB)", r::Log_MaxSizeKb},
};

constexpr ComboEntry kClipper[] = {{"Older", 0}, {"Free List", 1}, {"Key Sort", 2}, {"Both", 3}};

constexpr ControlDef kDatabase[] = {
    {K::CheckBool, 1050, "Make pa&ge errors fatal", r::NTX_PageErrFatal},
    {K::CheckBool, 1049, "Allow &unsafe db_fput calls", r::DBF_AllowUnsafe},
    {K::EditInt, 1044, "Max acti&ve records", r::DBF_MaxRecs},
    {K::EditInt, 1039, "Max &active bases", r::DBF_MaxBases},
    {K::EditInt, 1040, "Max &base handles", r::DBF_MaxBaseHandles},
    {K::EditInt, 1046, "Cac&he buffers per index", r::NTX_Buffers},
    {K::EditInt, 1041, "Max &fields per base", r::DBF_MaxFields},
    {K::EditInt, 1047, "&Index field length", r::NTX_MaxKey},
    {K::EditInt, 1048, "Max i&ndex files", r::NTX_MaxOpen},
    {K::EditInt, 1043, "Max record b&ytes", r::DBF_MaxRecBytes},
    {K::EditInt, 1042, "Max &record handles", r::DBF_MaxRecHandles},
    {K::Combo, 1051, "Cli&pper", r::NTX_Clipper, 1, 0, false, 0, 0, kClipper, 0},
};

constexpr ControlDef kBuiltIns[] = {
    {K::EditInt, 1030, "Maximum &buffer count", r::Buf_Count},
    {K::EditInt, 1031, "Maximum &message count", r::Msg_MaxCount},
    {K::EditInt, 1032, "Maximum m&essage chars", r::Msg_MaxChars},
    {K::EditInt, 1033, "Maximum &semaphore count", r::Sem_Count},
    {K::EditInt, 1028, "Maximum &variable count", r::Glb_Count},
    {K::EditInt, 1029, "Maximum variable b&ytes", r::Glb_VarBytes},
    {K::EditInt, 1114, "Maximum file &handles", r::File_MaxHandles},
    {K::EditInt, 1045, "Maximum file &locks", r::File_MaxLocks},
};

constexpr ControlDef kMiscellaneous[] = {
    {K::CheckInt, 1108, "Never use Daylight-Savings &time", r::DateTime_DST},
    {K::EditInt, 1111, "Number of COM &ports to support", r::Ser_Ports},
    {K::EditInt, 1109, "COM port &buffer size", r::Ser_BuffKb},
};

constexpr PageDef kPages[] = {
    {"System", 133, "System",
     "Lets you specify Debug mode, exception handling, the number of tasks that can run, and the maximum length of "
     "a task name.",
     kSystem},
    {"Priorities", 137, "Set Priorities",
     "Lets you set priority levels for the QEL process, primary thread, and GUI thread.", kPriorities},
    {"KLC", 141, "QEL Compiler Options", "Lets you set the QEL Language Compiler's properties.", kKlc},
    {"Tracing", 134, "Tracing", "Lets you set tracing options.", kTracing},
    {"Logging", 135, "Logging", "Lets you set parameters for the QEL log file.", kLogging},
    {"Database", 142, "Set DBF Database Options", "Lets you set parameters for working with DBF databases.",
     kDatabase},
    {"Built-In Functions", 140, "Set Built-in Function Options",
     "Lets you set options for the global, buffer, message, and semaphore functions.", kBuiltIns},
    {"Miscellaneous", 153, "Miscellaneous", "Lets you set other QEL options.", kMiscellaneous},
};

}  // namespace

std::span<const PageDef> FixedPages() { return kPages; }

}  // namespace cfgtool
