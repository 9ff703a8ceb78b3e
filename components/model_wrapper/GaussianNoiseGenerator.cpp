#include "GaussianNoiseGenerator.h"

#include "GaussianNoiseZigguratTables.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

// Notation: mt[0..N-1] is the MT19937 state vector and mt[N] the count of its words already
// used since the last regeneration; w0, w1 are two successive tempered outputs.

namespace {

constexpr std::uint32_t N = 624;  // state words of MT19937
constexpr std::uint32_t M = 397;  // offset of the twist
constexpr std::uint32_t kTwist = 0x9908B0DFu;
constexpr std::uint32_t kUpperBit = 0x80000000u;
constexpr std::uint32_t kLowerBits = 0x7FFFFFFFu;
constexpr std::uint32_t kReferenceSeed = 5489u;

constexpr std::uint32_t kGeneratorSettings[7] = {0u,          362436069u, 521288629u, 7u,
                                                 1144108930u, 362436069u, 521288629u};

constexpr int kBaseLayer = 255;
constexpr double kTailStart = 3.65415288536101;          // r
constexpr double kTailStartInverse = 0.273661237329758;  // 1/r to 15 digits, used as written
constexpr double kTwoPowMinus52 = 0x1p-52;
constexpr double kTwoPowMinus53 = 0x1p-53;
constexpr double kTwoPow24 = 0x1p24;
constexpr double kTwoPow26 = 0x1p26;
constexpr std::uint32_t kLow24Bits = 0xFFFFFFu;
constexpr double kDegenerateRateScale = 1e-6;

std::uint32_t twist(std::uint32_t upperOf, std::uint32_t lowerOf, std::uint32_t shifted) {
  const std::uint32_t y = (upperOf & kUpperBit) | (lowerOf & kLowerBits);
  return shifted ^ (y >> 1) ^ ((y & 1u) * kTwist);
}

// Replaces all N words of the state vector (reference genrand_int32). The first loop covers
// whole blocks of four words only, so that the compiler vectorises it without a remainder.
void regenerate(std::uint32_t* mt) {
  constexpr std::uint32_t kWholeBlocks = (N - M) / 4 * 4;
  std::uint32_t k = 0;
  for (; k < kWholeBlocks; ++k) mt[k] = twist(mt[k], mt[k + 1], mt[k + M]);
  for (; k < N - M; ++k) mt[k] = twist(mt[k], mt[k + 1], mt[k + M]);
  for (; k < N - 1; ++k) mt[k] = twist(mt[k], mt[k + 1], mt[k + M - N]);
  mt[N - 1] = twist(mt[N - 1], mt[0], mt[M - 1]);
}

std::uint32_t temper(std::uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

// The reference init_genrand(5489), with every word counted as used.
void seedReferenceState(std::uint32_t* mt) {
  mt[0] = kReferenceSeed;
  for (std::uint32_t k = 1; k < N; ++k) mt[k] = 1812433253u * (mt[k - 1] ^ (mt[k - 1] >> 30)) + k;
  mt[N] = N;
}

// Only a state of zeros yields zeros for ever. (Of the usable-state test, the check that the count
// lies in 1..N always holds right after a draw, so the words alone decide.)
bool isAllZero(const std::uint32_t* mt) {
  return std::all_of(mt, mt + N, [](std::uint32_t word) { return word == 0; });
}

// Next MT19937 output; the count word rises by one and restarts at 1 after a regeneration.
// A count of N or more (also a corrupted one) regenerates before the next word is read.
std::uint32_t drawWord(std::uint32_t* mt) {
  std::uint32_t used = mt[N];
  if (used >= N) {
    regenerate(mt);
    used = 0;
  }
  mt[N] = used + 1;
  return temper(mt[used]);
}

// The next two outputs; the common case reads both without a regeneration check per word.
inline void drawPair(std::uint32_t* mt, std::uint32_t* u) {
  const std::uint32_t used = mt[N];
  if (used <= N - 2) {
    u[0] = temper(mt[used]);
    u[1] = temper(mt[used + 1]);
    mt[N] = used + 2;
    return;
  }
  u[0] = drawWord(mt);
  u[1] = drawWord(mt);
}

double drawUniform(std::uint32_t* mt) {
  for (;;) {
    std::uint32_t w[2];
    drawPair(mt, w);
    const std::uint32_t high = w[0] >> 5;  // 27 bits
    const std::uint32_t low = w[1] >> 6;   // 26 bits
    if (high != 0 || low != 0) {
      return (static_cast<double>(high) * kTwoPow26 + static_cast<double>(low)) * kTwoPowMinus53;
    }
    if (isAllZero(mt)) seedReferenceState(mt);
  }
}

// Tail of the base layer beyond ±r, with the sign of x (Marsaglia's method).
double sampleTail(std::uint32_t* mt, double x) {
  double t = 0.0;
  double q = 0.0;
  do {
    t = kTailStartInverse * std::log(drawUniform(mt));
    q = -2.0 * std::log(drawUniform(mt));
  } while (!(q > t * t));
  return x < 0.0 ? t - kTailStart : kTailStart - t;
}

// Layer i's wedge or the tail, for a draw x outside layer i's core; empty asks for a new draw.
[[gnu::noinline]] std::optional<double> sampleOutsideCore(std::uint32_t* mt, int i, double x) {
  using gaussian_noise_ziggurat::c;
  if (i == kBaseLayer) return sampleTail(mt, x);
  const double y = (c[i] - c[i + 1]) * drawUniform(mt) + c[i + 1];
  if (std::exp((-0.5 * x) * x) > y) return x;  // under the density
  return std::nullopt;
}

// One standard normal value: x = x[i+1]·u for a random layer i and u on [-1, 1), accepted at
// once when inside the layer's core (two words, one multiplication, one comparison).
inline double drawNormal(std::uint32_t* mt) {
  using gaussian_noise_ziggurat::b;
  for (;;) {
    std::uint32_t w[2];
    drawPair(mt, w);
    const int i = static_cast<int>(w[1] >> 24);
    // 53 bits (top 29 of w0 above the low 24 of w1) mapped onto [-1, 1).
    const double u =
        (static_cast<double>(w[0] >> 3) * kTwoPow24 + static_cast<double>(w[1] & kLow24Bits)) *
            kTwoPowMinus52 -
        1.0;
    const double x = b[i + 1] * u;
    if (b[i] >= std::fabs(x)) return x;
    if (const std::optional<double> accepted = sampleOutsideCore(mt, i, x)) return *accepted;
  }
}

}  // namespace

void GaussianNoiseGenerator::initialize() noexcept {
  seedReferenceState(mtState);
  std::copy(std::begin(kGeneratorSettings), std::end(kGeneratorSettings), generatorSettings);
}

void GaussianNoiseGenerator::step() noexcept {
  const double amplitude = std::sqrt(std::fabs(inputs.Covariance));
  const double normal = GaussianNoiseGenerator_randn();
  double rootPeriod = std::sqrt(1.0 / std::fabs(inputs.SampleHz));
  if (!(rootPeriod > 0.0)) rootPeriod = kDegenerateRateScale;  // zero or NaN
  outputs.GaussianNoise = (amplitude * normal) / rootPeriod;
}

double GaussianNoiseGenerator::GaussianNoiseGenerator_randn() noexcept {
  return drawNormal(mtState);
}

void GaussianNoiseGenerator::GaussianN_genrand_uint32_vector(std::uint32_t* mt,
                                                            std::uint32_t* u) noexcept {
  drawPair(mt, u);
}

double GaussianNoiseGenerator::GaussianNoiseGenerat_genrandu_a(std::uint32_t* mt) noexcept {
  return drawUniform(mt);
}
