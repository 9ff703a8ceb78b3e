#include "GaussianNoiseGenerator.h"
#include "GaussianNoiseZigguratTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace {

using gaussian_noise_ziggurat::b;
using gaussian_noise_ziggurat::c;

constexpr std::uint32_t kCountWord = 624;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

using State = std::vector<std::uint32_t>;

// The reference init_genrand(5489), all words counted as used: the state std::mt19937 starts from.
State referenceSeedState() {
  State mt(625);
  mt[0] = 5489u;
  for (std::uint32_t k = 1; k < kCountWord; ++k) mt[k] = 1812433253u * (mt[k - 1] ^ (mt[k - 1] >> 30)) + k;
  mt[kCountWord] = kCountWord;
  return mt;
}

GaussianNoiseGenerator startedModel(double covariance, double sampleHz) {
  GaussianNoiseGenerator model;
  model.initialize();
  model.inputs = {covariance, sampleHz};
  return model;
}

double stepOnce(GaussianNoiseGenerator& model) {
  model.step();
  return model.outputs.GaussianNoise;
}

// Equal bit for bit up to `ulps` units in the last place; NaN matches NaN, and zeros match only
// with the same sign.
::testing::AssertionResult nearlyIdentical(double expected, double actual, int ulps) {
  if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
  if (expected == 0.0 && actual == 0.0 && std::signbit(expected) == std::signbit(actual)) {
    return ::testing::AssertionSuccess();
  }
  double bound = expected;
  for (int k = 0; k < ulps; ++k) bound = std::nextafter(bound, std::copysign(kInf, expected));
  if (expected != 0.0 && std::fabs(actual - expected) <= std::fabs(expected - bound)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

TEST(GaussianNoiseGeneratorMt19937, WordStreamMatchesStdMt19937AcrossRegenerations) {
  State mt = referenceSeedState();
  std::mt19937 reference;  // default seed 5489
  for (std::uint32_t pair = 0; pair < 4 * kCountWord; ++pair) {  // eight regenerations
    std::uint32_t w[2];
    GaussianNoiseGenerator::GaussianN_genrand_uint32_vector(mt.data(), w);
    ASSERT_EQ(w[0], reference()) << "pair " << pair;
    ASSERT_EQ(w[1], reference()) << "pair " << pair;
    ASSERT_EQ(mt[kCountWord], (2 * pair + 1) % kCountWord + 1) << "pair " << pair;
  }
}

// Columns: count word of a seeded state, how many words it still yields before the regeneration,
// count word after the pair. The words after the regeneration are the std::mt19937 stream.
TEST(GaussianNoiseGeneratorMt19937, RegeneratesWhenAllWordsAreUsed) {
  struct Case {
    std::uint32_t count;
    int wordsBeforeRegeneration;
    std::uint32_t countAfter;
  };
  const Case cases[] = {{623, 1, 1}, {624, 0, 2}, {625, 0, 2}, {0xFFFFFFFFu, 0, 2}};
  for (const Case& row : cases) {
    State mt = referenceSeedState();
    mt[kCountWord] = row.count;
    std::mt19937 reference;
    std::uint32_t w[2];
    GaussianNoiseGenerator::GaussianN_genrand_uint32_vector(mt.data(), w);
    for (int k = row.wordsBeforeRegeneration; k < 2; ++k) EXPECT_EQ(w[k], reference()) << "count " << row.count;
    EXPECT_EQ(mt[kCountWord], row.countAfter) << "count " << row.count;
  }
}

// Columns: the state's words (seeded, all zero, or zero but for word 5), its count word, whether
// the uniform is the one made of the first two words of the seed-5489 stream, count word after.
// A zero draw reseeds an all-zero state; a state with a non-zero word is drawn on.
TEST(GaussianNoiseGeneratorMt19937, UniformReseedsAnAllZeroState) {
  enum class Words { seeded, zero, zeroButWord5 };
  struct Case {
    Words words;
    std::uint32_t count;
    bool fromSeedStream;
    std::uint32_t countAfter;
  };
  const Case cases[] = {{Words::seeded, kCountWord, true, 2},  {Words::zero, 0, true, 2},
                        {Words::zero, 5, true, 2},             {Words::zero, kCountWord, true, 2},
                        {Words::zero, 0xFFFFFFFFu, true, 2},   {Words::zeroButWord5, 0, false, 6}};
  std::mt19937 reference;
  const std::uint32_t w0 = reference();
  const std::uint32_t w1 = reference();
  const double seedStreamUniform = ((w0 >> 5) * 0x1p26 + (w1 >> 6)) * 0x1p-53;
  for (const Case& row : cases) {
    State mt = row.words == Words::seeded ? referenceSeedState() : State(625, 0u);
    if (row.words == Words::zeroButWord5) mt[5] = 0xFFFFFFFFu;
    mt[kCountWord] = row.count;
    const double u = GaussianNoiseGenerator::GaussianNoiseGenerat_genrandu_a(mt.data());
    EXPECT_EQ(u == seedStreamUniform, row.fromSeedStream) << "words " << int(row.words) << ", count " << row.count;
    EXPECT_GT(u, 0.0);
    EXPECT_LT(u, 1.0);
    EXPECT_EQ(mt[kCountWord], row.countAfter) << "words " << int(row.words) << ", count " << row.count;
  }
}

// Columns: layer i, x[i], f[i]: the reference table's rows, 15 significant digits.
// Tolerances: x 4e-14 relative, f 2e-15 absolute.
TEST(GaussianNoiseGeneratorZiggurat, TablesMatchReferenceRows) {
  struct Row {
    int i;
    double x;
    double f;
  };
  const Row rows[] = {{0, 0.0, 1.0},
                      {1, 0.215241895984875, 0.977101701267673},
                      {2, 0.286174591792068, 0.959879091800108},
                      {254, 3.44927829856143, 0.00260907274610216},
                      {255, 3.65415288536101, 0.0012602859304986},
                      {256, 3.91075795952492, 0.000477467764609386}};
  for (const Row& row : rows) {
    EXPECT_NEAR(b[row.i], row.x, 4e-14 * row.x) << "layer " << row.i;
    EXPECT_NEAR(c[row.i], row.f, 2e-15) << "layer " << row.i;
  }
  EXPECT_EQ(b[255], 3.65415288536101);  // the tail start, exactly as the tail step uses it
}

// The layer rule, evaluated in double precision from r at full precision (3.6541528853610088:
// the downward recursion amplifies the last digits of r about a hundredfold), reproduces every
// tabled value: x within 4e-14 relative, f within 2e-15 absolute.
TEST(GaussianNoiseGeneratorZiggurat, LayerRuleReproducesEveryTabledValue) {
  const double r = 3.6541528853610088;
  const auto f = [](double x) { return std::exp(-x * x / 2); };
  const double v = r * f(r) + std::sqrt(kPi / 2) * std::erfc(r / std::sqrt(2.0));
  double x[257];
  x[0] = 0.0;
  x[255] = r;
  x[256] = v / f(r);
  for (int i = 254; i >= 1; --i) x[i] = std::sqrt(-2.0 * std::log(f(x[i + 1]) + v / x[i + 1]));
  for (int i = 0; i < 257; ++i) {
    EXPECT_NEAR(b[i], x[i], 4e-14 * x[i]) << "layer " << i;
    EXPECT_NEAR(c[i], f(x[i]), 2e-15) << "layer " << i;
  }
}

// The sampler written out over std::mt19937 words: x = x[i+1]·u for the layer i in the top 8 bits
// of w1 and u on [-1, 1) from the top 29 bits of w0 above the low 24 bits of w1, accepted in the
// layer's core; otherwise the wedge test with one uniform, or the tail beyond r for layer 255.
class ReferenceSampler {
 public:
  double normal() {
    for (;;) {
      const std::uint32_t w0 = words_();
      const std::uint32_t w1 = words_();
      const int i = static_cast<int>(w1 >> 24);
      const double u = ((w0 >> 3) * 0x1p24 + (w1 & 0xFFFFFFu)) * 0x1p-52 - 1.0;
      const double x = b[i + 1] * u;
      if (b[i] >= std::fabs(x)) return x;
      if (i == 255) return tail(x);
      if (std::exp(-0.5 * x * x) > (c[i] - c[i + 1]) * uniform() + c[i + 1]) return x;
    }
  }

 private:
  double uniform() {
    for (;;) {
      const std::uint32_t high = words_() >> 5;
      const std::uint32_t low = words_() >> 6;
      if (high != 0 || low != 0) return (high * 0x1p26 + low) * 0x1p-53;
    }
  }

  double tail(double x) {
    for (;;) {
      const double t = 0.273661237329758 * std::log(uniform());
      const double q = -2.0 * std::log(uniform());
      if (q > t * t) return x < 0 ? t - 3.65415288536101 : 3.65415288536101 - t;
    }
  }

  std::mt19937 words_;  // seed 5489
};

// From the first word of the seed-5489 stream on, bit for bit, over enough steps to pass through
// hundreds of wedge tests and dozens of tail draws.
TEST(GaussianNoiseGeneratorSampler, FollowsTheReferenceSamplerOfSeed5489) {
  GaussianNoiseGenerator model = startedModel(1.0, 1.0);
  ReferenceSampler reference;
  for (int step = 0; step < 200000; ++step) ASSERT_EQ(stepOnce(model), reference.normal()) << "step " << step;
}

// The reference normal sequence of MT19937 seed 5489, as 17-digit values: equal bit for bit.
TEST(GaussianNoiseGeneratorSampler, FirstDrawsAreTheReferenceSequence) {
  const double reference[] = {0.53766713954610001, 1.8338850145950865,   -2.2588468610036481,
                              0.86217332036812055, 0.31876523985898081,  -1.3076882963052734,
                              -0.43359202230568356, 0.34262446653864992, 3.5783969397257605,
                              2.7694370298848772};
  GaussianNoiseGenerator model = startedModel(1.0, 1.0);
  for (std::size_t k = 0; k < std::size(reference); ++k) EXPECT_EQ(stepOnce(model), reference[k]) << "draw " << k;
}

// Columns: what, Covariance, SampleHz, expected output from the standard normal value n that a
// model with Covariance 1 and SampleHz 1 gives at the same step, tolerance in ulps. Each row runs
// many steps (wedge and tail draws included), then both models must draw the same next value:
// every input, also a degenerate one, consumes exactly the words of one normal draw.
TEST(GaussianNoiseGeneratorSampler, ScalesTheDrawByItsInputs) {
  struct Case {
    const char* what;
    double covariance;
    double sampleHz;
    double (*expected)(double n);
    int ulps;
  };
  const Case cases[] = {
      {"unit inputs", 1.0, 1.0, [](double n) { return n; }, 0},
      {"covariance 4, 100 Hz", 4.0, 100.0, [](double n) { return 20.0 * n; }, 1},
      {"signs ignored", -4.0, -100.0, [](double n) { return 20.0 * n; }, 1},
      {"0 Hz: signed zero", 4.0, 0.0, [](double n) { return std::copysign(0.0, n); }, 0},
      {"0 Hz, infinite covariance", kInf, 0.0, [](double) { return kNaN; }, 0},
      {"+inf Hz: scale 1e-6", 4.0, kInf, [](double n) { return 2.0 * n / 1e-6; }, 0},
      {"-inf Hz: scale 1e-6", 4.0, -kInf, [](double n) { return 2.0 * n / 1e-6; }, 0},
      {"NaN Hz: scale 1e-6", 4.0, kNaN, [](double n) { return 2.0 * n / 1e-6; }, 0},
      {"NaN covariance", kNaN, 1.0, [](double) { return kNaN; }, 0},
  };
  constexpr int kSteps = 20000;
  for (const Case& row : cases) {
    GaussianNoiseGenerator unit = startedModel(1.0, 1.0);
    GaussianNoiseGenerator model = startedModel(row.covariance, row.sampleHz);
    for (int step = 0; step < kSteps; ++step) {
      const double n = stepOnce(unit);
      ASSERT_TRUE(nearlyIdentical(row.expected(n), stepOnce(model), row.ulps)) << row.what << ", step " << step;
    }
    model.inputs = {1.0, 1.0};
    EXPECT_EQ(stepOnce(model), stepOnce(unit)) << row.what << ": out of step with the unit model";
  }
}

TEST(GaussianNoiseGeneratorSampler, SecondInitializeRepeatsTheSequenceAndKeepsInputsAndOutput) {
  GaussianNoiseGenerator model = startedModel(1.0, 1.0);
  std::vector<double> first(5000);
  for (double& value : first) value = stepOnce(model);
  model.inputs = {9.0, 25.0};
  model.initialize();
  EXPECT_EQ(model.inputs.Covariance, 9.0);
  EXPECT_EQ(model.inputs.SampleHz, 25.0);
  EXPECT_EQ(model.outputs.GaussianNoise, first.back());
  model.inputs = {1.0, 1.0};
  for (std::size_t k = 0; k < first.size(); ++k) ASSERT_EQ(stepOnce(model), first[k]) << "step " << k;
}

// One million draws. Bounds are five standard errors: mean 1/√N, variance √(2/N), tail counts
// √(N·p) with p = P(x > r) = erfc(r/√2)/2 per side; the Kolmogorov–Smirnov distance to the normal
// distribution stays below 1.95/√N (significance 0.1 %).
TEST(GaussianNoiseGeneratorSampler, MillionDrawsAreStandardNormal) {
  constexpr int kDraws = 1000000;
  GaussianNoiseGenerator model = startedModel(1.0, 1.0);
  std::vector<double> draws(kDraws);
  for (double& value : draws) value = stepOnce(model);

  const double r = b[255];
  double sum = 0.0;
  double sumOfSquares = 0.0;
  int above = 0;
  int below = 0;
  for (double value : draws) {
    sum += value;
    sumOfSquares += value * value;
    above += value > r;
    below += value < -r;
  }
  const double mean = sum / kDraws;
  const double variance = sumOfSquares / kDraws - mean * mean;
  EXPECT_NEAR(mean, 0.0, 5.0 / std::sqrt(kDraws));
  EXPECT_NEAR(variance, 1.0, 5.0 * std::sqrt(2.0 / kDraws));

  const double expectedPerSide = kDraws * std::erfc(r / std::sqrt(2.0)) / 2;
  EXPECT_NEAR(above, expectedPerSide, 5.0 * std::sqrt(expectedPerSide));
  EXPECT_NEAR(below, expectedPerSide, 5.0 * std::sqrt(expectedPerSide));

  std::sort(draws.begin(), draws.end());
  double distance = 0.0;
  for (int k = 0; k < kDraws; ++k) {
    const double cdf = 0.5 * std::erfc(-draws[k] / std::sqrt(2.0));
    distance = std::max({distance, cdf - double(k) / kDraws, double(k + 1) / kDraws - cdf});
  }
  EXPECT_LT(distance, 1.95 / std::sqrt(kDraws));
}

}  // namespace
