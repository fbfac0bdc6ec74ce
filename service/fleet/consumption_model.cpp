/*
 * Computes fuel flow from power and speed, and fits that flow to what voyages really burned.
 * Curve, VoyageEstimateLiters and Calibrate all rest on TheoreticalLitresPerHour; Calibrate runs
 * it with factor 1, and its resulting factor is meant to be passed back into the other two.
 */
#include "fleet/consumption_model.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace halovarde::fleet::consumption {

double InstalledPowerHp(const std::vector<EnginePower>& engines) {
  double total = 0;
  for (const auto& e : engines) {
    if (!e.is_propulsion) continue;
    if (e.power_hp) total += *e.power_hp;
    else if (e.power_kw) total += std::round(*e.power_kw * kHpPerKw);
  }
  return total;
}

double TheoreticalLitresPerHour(double power_hp, double speed_knots) {
  double full = power_hp / kHpPerKw * kSfcLitresPerKwh;
  double x = std::clamp(speed_knots / kReferenceSpeedKnots, 0.0, 1.0);
  // At 4 knots x is 0.5, so the flow is 0.08 + 0.92 × 0.125 = 19.5% of full load.
  return full * (kIdleShare + (1 - kIdleShare) * x * x * x);
}

std::vector<CurvePoint> Curve(double power_hp, double factor, double max_speed_knots, double step_knots) {
  std::vector<CurvePoint> out;
  if (step_knots <= 0) return out;
  // The small margin keeps the last point when division lands just under a whole number: 0.3 / 0.1
  // would otherwise floor to 2.
  int steps = static_cast<int>(std::floor(max_speed_knots / step_knots + 1e-9));
  for (int i = 0; i <= steps; ++i) {
    double v = i * step_knots;
    out.push_back({v, factor * TheoreticalLitresPerHour(power_hp, v)});
  }
  return out;
}

double VoyageEstimateLiters(double power_hp, double factor, const VoyageSample& voyage) {
  return factor * TheoreticalLitresPerHour(power_hp, voyage.mean_speed_knots) * voyage.engine_hours;
}

Calibration Calibrate(double power_hp, const std::vector<VoyageSample>& voyages) {
  Calibration c;
  std::vector<std::pair<double, double>> used;  // actual, uncalibrated estimate
  for (const auto& v : voyages) {
    double estimate = VoyageEstimateLiters(power_hp, 1, v);
    // Dropping zero estimates also keeps the divisions below defined.
    if (v.actual_liters <= 0 || v.engine_hours <= 0 || estimate <= 0) continue;
    used.emplace_back(v.actual_liters, estimate);
    c.refills_used += v.refills;
    c.real_liters += v.actual_liters;
    c.estimated_liters += estimate;
  }
  c.voyages_used = static_cast<int>(used.size());
  if (used.empty()) return c;
  // Summing first gives large voyages more weight: 100 and 300 litres burned against 100 and 200
  // estimated give 1.33, not the mean ratio 1.25.
  c.factor = std::clamp(c.real_liters / c.estimated_liters, kMinFactor, kMaxFactor);

  const double n = static_cast<double>(used.size());
  double spread = kUncalibratedAccuracyPct / 2;
  // The sample deviation divides by n − 1, so a single voyage keeps the assumed spread of 17.5 and
  // gets an accuracy of about 30.3%.
  if (used.size() >= 2) {
    double mean = 0;
    std::vector<double> residuals;
    for (auto [actual, estimate] : used) residuals.push_back(actual / (c.factor * estimate) - 1);
    for (double r : residuals) mean += r / n;
    double sum_sq = 0;
    for (double r : residuals) sum_sq += (r - mean) * (r - mean);
    c.std_dev_pct = std::sqrt(sum_sq / (n - 1)) * 100;
    spread = *c.std_dev_pct;
  }
  double prior = kUncalibratedAccuracyPct * kUncalibratedAccuracyPct / (n + 1);
  c.expected_accuracy_pct = std::clamp(std::sqrt(spread * spread + prior), 3.0, kUncalibratedAccuracyPct);
  return c;
}

std::vector<ObservedPoint> ObservedPoints(const std::vector<VoyageSample>& voyages) {
  std::map<int, std::pair<double, int>> buckets;  // half knots → (Σ l/h, samples)
  for (const auto& v : voyages) {
    if (v.actual_liters <= 0 || v.engine_hours <= 0) continue;
    // Keys count half knots: 7.3 knots becomes 15, reported as 7.5. The ordered map yields the
    // points by increasing speed.
    auto& b = buckets[static_cast<int>(std::lround(std::max(0.0, v.mean_speed_knots) * 2))];
    b.first += v.actual_liters / v.engine_hours;
    b.second += 1;
  }
  std::vector<ObservedPoint> out;
  for (const auto& [half_knots, b] : buckets) out.push_back({half_knots / 2.0, b.first / b.second, b.second});
  return out;
}

}  // namespace halovarde::fleet::consumption
