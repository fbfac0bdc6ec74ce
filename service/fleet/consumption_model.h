// The fuel-consumption model of a boat: a theoretical litres-per-hour curve drawn from the
// installed propulsion power, scaled by a factor calibrated on the boat's closed voyages. Pure
// functions, no I/O.
//
// Installed power P (metric horsepower, "ch"): the sum over propulsion engines of `power_hp`,
// or round(`power_kw` × 1.36) for an engine known only in kW. With no engine power known, the
// boat's own `engine_power_hp` / `engine_power_kw`, else the default profile (600 ch).
//
// Theoretical fuel flow at speed over ground v (knots):
//     F     = P / 1.36 × SFC                     full-load flow, l/h (SFC = 0.25 l/kWh, i.e. about
//                                                 210 g/kWh of gas oil at 0.84 kg/l)
//     L(v)  = F × (i + (1 − i) × min(1, v / v_ref)³)
// with i = 0.08 (idle and manoeuvring share of the full-load flow) and v_ref = 8 knots, the
// speed at which an inland motor vessel's hull asks for its full power (propeller law: power
// grows with the cube of speed; above v_ref the engine is at full load and the flow is capped).
//
// Estimate of a voyage: E = factor × L(v̄) × h, with v̄ the mean speed over ground while under
// way and h the engine hours of the voyage.
//
// Calibration on n usable closed voyages (actual litres from refills > 0, engine hours > 0):
//     factor = Σ actual / Σ L(v̄ᵢ)·hᵢ            ratio of sums, clamped to [0.3, 3]
//     sᵢ     = actual / (factor · L(v̄ᵢ)·hᵢ) − 1  relative residual of each voyage
//     σ      = sample standard deviation of sᵢ × 100 (%), for n ≥ 2
//     expected accuracy (%) = √(σ'² + 35² / (n + 1)), σ' = σ when n ≥ 2 else 17.5,
//                             clamped to [3, 35]; 35 with no voyage (uncalibrated model).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace halovarde::fleet::consumption {

inline constexpr double kHpPerKw = 1.36;
inline constexpr double kSfcLitresPerKwh = 0.25;
inline constexpr double kIdleShare = 0.08;
inline constexpr double kReferenceSpeedKnots = 8.0;
inline constexpr double kDefaultPowerHp = 600;
inline constexpr double kUncalibratedAccuracyPct = 35;
inline constexpr double kMinFactor = 0.3, kMaxFactor = 3.0;

struct EnginePower {
  bool is_propulsion = true;
  std::optional<double> power_hp, power_kw;
};

// Σ over propulsion engines of power_hp, else round(power_kw × 1.36); 0 when none is known.
double InstalledPowerHp(const std::vector<EnginePower>& engines);

// L(v) for installed power `power_hp` (uncalibrated). Negative speeds count as 0.
double TheoreticalLitresPerHour(double power_hp, double speed_knots);

struct CurvePoint {
  double speed_knots;
  double liters_per_hour;
};
// factor × L(v) from 0 to `max_speed_knots` (included) every `step_knots`.
std::vector<CurvePoint> Curve(double power_hp, double factor, double max_speed_knots, double step_knots = 0.5);

struct VoyageSample {
  double actual_liters = 0;
  double engine_hours = 0;
  double mean_speed_knots = 0;
  int refills = 0;
};

// factor × L(v̄) × h.
double VoyageEstimateLiters(double power_hp, double factor, const VoyageSample& voyage);

struct Calibration {
  double factor = 1;
  int voyages_used = 0;
  int refills_used = 0;
  double real_liters = 0;       // Σ actual over the voyages used
  double estimated_liters = 0;  // Σ uncalibrated estimates over the same voyages
  std::optional<double> std_dev_pct;
  double expected_accuracy_pct = kUncalibratedAccuracyPct;
};

// Voyages without actual litres or engine hours are left out (they cannot calibrate).
Calibration Calibrate(double power_hp, const std::vector<VoyageSample>& voyages);

struct ObservedPoint {
  double speed_knots;
  double liters_per_hour;
  int samples;
};
// The voyages' actual flows (actual litres / engine hours) grouped by mean speed rounded to the
// half knot, averaged, in increasing speed.
std::vector<ObservedPoint> ObservedPoints(const std::vector<VoyageSample>& voyages);

}  // namespace halovarde::fleet::consumption
