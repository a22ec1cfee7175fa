// Design of the rate converter's filter: cut-off at 0.8 of the lower
// Nyquist frequency, Kaiser window with beta 6.5.
#include "resample_filter.h"
#include <cmath>

namespace resample {

namespace {

constexpr double kCutoff = 0.8;
constexpr double kBeta = 6.5;

// Modified Bessel function of the first kind, order 0, by its series.
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 50 && term > 1e-12 * sum; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

const Filter* Build() {
  auto* f = new Filter;
  const double pi = std::acos(-1.0);
  const double i0beta = BesselI0(kBeta);
  for (int i = 0; i < kWing; ++i) {
    const double x = kCutoff * i / kPerCrossing;
    const double sinc = i == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
    const double r = static_cast<double>(i) / kWing;
    const double window = BesselI0(kBeta * std::sqrt(1.0 - r * r)) / i0beta;
    f->coefficient[i] = static_cast<int16_t>(std::lround(32767.0 * sinc * window));
  }
  for (int i = 0; i + 1 < kWing; ++i)
    f->difference[i] = static_cast<int16_t>(f->coefficient[i + 1] - f->coefficient[i]);
  f->difference[kWing - 1] = static_cast<int16_t>(-f->coefficient[kWing - 1]);
  return f;
}

}  // namespace

const Filter& GetFilter() {
  static const Filter* const filter = Build();  // lives as long as the process
  return *filter;
}

}  // namespace resample
