// The decimal arithmetic plug-in: numbers arrive as decimal text, are
// computed in double precision and go back as text with a fixed number of
// decimals. Everything runs at once on the engine thread.
#include "math_errors.h"

#include "rllkit/rllkit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fixplug {
namespace {

// The engine's callbacks, bound by name; only the log is called.
using Engine = rll::AnsiEngine;
Engine g_engine{};

constexpr char kError[] = "ERROR";
constexpr char kDivideByZero[] = "99999999999999999999";
constexpr int kResultSize = 520;

// Shared by all tasks; the engine thread is the only caller.
int g_decimals = 2;
char g_result[kResultSize];

template <class... A>
void log(const char* format, A... args) {
  if (!g_engine.pymlog) return;
  char line[256];
  std::snprintf(line, sizeof line, format, args...);
  g_engine.pymlog("%s", line);
}

// The result with d decimals; a text that does not fit the buffer is an
// error rather than a cut number.
const char* format(double value, long d) {
  int n = std::snprintf(g_result, sizeof g_result, "%.*f", static_cast<int>(d), value);
  if (n < 0 || n >= kResultSize) {
    log("@E fixplug: result does not fit in %d characters", kResultSize - 1);
    return kError;
  }
  return g_result;
}

double number(int argc, const char** argv, int i) { return i < argc ? std::atof(argv[i]) : 0.0; }

// The decimals: the optional last argument when exactly 'withDecimals'
// arguments are given, else the default.
long decimals(int argc, const char** argv, int withDecimals) {
  return argc == withDecimals ? std::atol(argv[argc - 1]) : g_decimals;
}

template <class Op>
const char* basic(int argc, const char** argv, Op op) {
  return format(op(number(argc, argv, 0), number(argc, argv, 1)), decimals(argc, argv, 3));
}

// One C library function; its errors are found after the call and logged
// under its name.
template <class Call>
const char* library_call(const char* name, Call call, long d) {
  ClearMathError();
  double r = call();
  if (MathError e = TakeMathError()) {
    char buf[16];
    log("@E fixplug: Error %s in C function %s", MathErrorText(e, buf, sizeof buf), name);
    return kError;
  }
  return format(r, d);
}

const char* unary(const char* name, double (*fn)(double), int argc, const char** argv) {
  if (argc != 1 && argc != 2) {
    log("@E fixplug: Function %s requires 1 or 2 arguments", name);
    return kError;
  }
  double a = number(argc, argv, 0);
  return library_call(name, [&] { return fn(a); }, decimals(argc, argv, 2));
}

const char* binary(const char* name, double (*fn)(double, double), int argc, const char** argv) {
  if (argc != 2 && argc != 3) {
    log("@E fixplug: Function %s requires 2 or 3 arguments", name);
    return kError;
  }
  double a = number(argc, argv, 0), b = number(argc, argv, 1);
  return library_call(name, [&] { return fn(a, b); }, decimals(argc, argv, 3));
}

double scale(double x, long steps, bool up) {
  for (long i = 0; i < steps; ++i) x = up ? x * 10 : x / 10;
  return x;
}

double to_integer(double x, long mode) {
  switch (mode) {
    case 0: return x >= 0 ? std::floor(x) : std::ceil(x);
    case 1: return x >= 0 ? std::ceil(x) : std::floor(x);
    case 2: {
      double f = std::floor(x);
      return x - f >= 0.5 ? f + 1 : f;
    }
    default: return 0;
  }
}

}  // namespace
}  // namespace fixplug

using namespace fixplug;

RLL_EXPORT const char* fixplugStart(int, const char**) {
  g_decimals = 2;
  log("PYM/NT Fixed Point RLL (rev %s) loaded", rll::BuildDate().c_str());
  return "";
}

RLL_EXPORT const char* fixplug_decs(int argc, const char** argv) {
  g_decimals = static_cast<int>(argc > 0 ? std::atol(argv[0]) : 0);
  std::snprintf(g_result, sizeof g_result, "%d", g_decimals);
  return g_result;
}

RLL_EXPORT const char* fixplug_add(int argc, const char** argv) {
  return basic(argc, argv, [](double a, double b) { return a + b; });
}
RLL_EXPORT const char* fixplug_sub(int argc, const char** argv) {
  return basic(argc, argv, [](double a, double b) { return a - b; });
}
RLL_EXPORT const char* fixplug_mul(int argc, const char** argv) {
  return basic(argc, argv, [](double a, double b) { return a * b; });
}
RLL_EXPORT const char* fixplug_div(int argc, const char** argv) {
  if (number(argc, argv, 1) == 0.0) {
    log("@E fixplug_div(%s, %s):  Divide by zero", argc > 0 ? argv[0] : "", argc > 1 ? argv[1] : "");
    return kDivideByZero;
  }
  return basic(argc, argv, [](double a, double b) { return a / b; });
}

RLL_EXPORT const char* fixplug_pow(int argc, const char** argv) {
  return binary("pow", [](double a, double b) { return std::pow(a, b); }, argc, argv);
}
RLL_EXPORT const char* fixplug_atan2(int argc, const char** argv) {
  return binary("atan2", [](double y, double x) { return std::atan2(y, x); }, argc, argv);
}

#define FIX_UNARY(fn)                                                                   \
  RLL_EXPORT const char* fixplug_##fn(int argc, const char** argv) {                    \
    return unary(#fn, [](double a) { return std::fn(a); }, argc, argv);                 \
  }
FIX_UNARY(acos)
FIX_UNARY(asin)
FIX_UNARY(atan)
FIX_UNARY(cos)
FIX_UNARY(cosh)
FIX_UNARY(exp)
FIX_UNARY(log)
FIX_UNARY(log10)
FIX_UNARY(sin)
FIX_UNARY(sinh)
FIX_UNARY(sqrt)
FIX_UNARY(tan)
FIX_UNARY(tanh)

// Rounds at a power of ten: position 0 to an integer, 2 to hundreds, -2 to
// hundredths.
RLL_EXPORT const char* fixplug_rnd(int argc, const char** argv) {
  double x = number(argc, argv, 0);
  long mode = argc > 1 ? std::atol(argv[1]) : 0;
  long p = argc > 2 ? std::atol(argv[2]) : 0;
  long d = decimals(argc, argv, 4);
  x = scale(x, p >= 0 ? p : -p, p < 0);
  x = to_integer(x, mode);
  x = scale(x, p >= 0 ? p : -p, p >= 0);
  return format(x, d);
}

RLL_EXPORT std::int32_t RLLInfo(const char* enginePath, std::uint16_t* count, const RLLFUNCINFO** table, char* version) {
  using rll::Row;
  using rll::VAR_ARGS;
  static const RLLFUNCINFO kRows[] = {
      Row(rll::ENTRY_FUNC, "fixplugStart"), Row(VAR_ARGS, "fixplug_add"),   Row(VAR_ARGS, "fixplug_div"),
      Row(VAR_ARGS, "fixplug_mul"),         Row(VAR_ARGS, "fixplug_sub"),   Row(1, "fixplug_decs"),
      Row(VAR_ARGS, "fixplug_pow"),         Row(VAR_ARGS, "fixplug_rnd"),   Row(VAR_ARGS, "fixplug_acos"),
      Row(VAR_ARGS, "fixplug_asin"),        Row(VAR_ARGS, "fixplug_atan"),  Row(VAR_ARGS, "fixplug_atan2"),
      Row(VAR_ARGS, "fixplug_cos"),         Row(VAR_ARGS, "fixplug_cosh"),  Row(VAR_ARGS, "fixplug_exp"),
      Row(VAR_ARGS, "fixplug_log"),         Row(VAR_ARGS, "fixplug_log10"), Row(VAR_ARGS, "fixplug_sin"),
      Row(VAR_ARGS, "fixplug_sinh"),        Row(VAR_ARGS, "fixplug_sqrt"),  Row(VAR_ARGS, "fixplug_tan"),
      Row(VAR_ARGS, "fixplug_tanh"),
  };
  *count = static_cast<std::uint16_t>(sizeof kRows / sizeof kRows[0]);
  *table = kRows;
  rll::CopyVersion(version);
  if (!enginePath) return 0;
  HMODULE e = LoadLibrary(enginePath);
  if (!e) return 2;
  rll::BindEngine(e, g_engine);
  return 0;
}
