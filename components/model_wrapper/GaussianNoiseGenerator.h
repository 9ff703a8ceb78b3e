#pragma once

#include <cstdint>

// Gaussian-noise model: one sample of zero-mean normal noise per step,
//   GaussianNoise = √|Covariance| · √|SampleHz| · n,
// where n is a standard normal value from a 256-layer ziggurat fed by the 32-bit Mersenne
// Twister MT19937. Signs of both inputs are ignored. A sample rate that makes √(1/|SampleHz|)
// zero or NaN (±∞, NaN) is replaced by a scale of 1e-6, i.e. the output is √|Covariance|·n/1e-6;
// a sample rate of 0 gives a zero with the sign of n.
//
// Units: Covariance in the squared unit of the noise, SampleHz in hertz; the output carries the
// unit of √Covariance.
//
// Reproducibility: `initialize` resets the generator to the reference MT19937 state of seed 5489,
// so every run yields the same sequence of normal values bit for bit, independent of the
// platform's std:: random facilities. Each step makes exactly one normal draw (at least two MT
// words), whatever the inputs.
//
// Threads: one instance belongs to one thread; there are no locks and no shared mutable state.
// Nothing allocates or throws.
//
// Calling order: construction, `initialize` before the first `step` of each run, any number of
// `step` calls (write `inputs` before, read `outputs` after), then `terminate`.
class GaussianNoiseGenerator {
 public:
  struct Inputs {
    double Covariance;  // model input port 0
    double SampleHz;    // model input port 1
  };

  struct Outputs {
    double GaussianNoise;  // model output port 0
  };

  // Run-time-model record: kept for the wrapper's generic interface; this model never sets it.
  struct RunTimeModel {
    const char* errorStatus;
  };

  // Every member zero, the run-time-model record null.
  GaussianNoiseGenerator() = default;

  // Resets the generator to the seed-5489 state; inputs and output keep their values.
  void initialize() noexcept;

  // Computes outputs.GaussianNoise from inputs with exactly one normal draw.
  void step() noexcept;

  // Nothing to release.
  void terminate() noexcept {}

  RunTimeModel* getRTM() noexcept { return &rtm; }

  // One standard normal value from the ziggurat, drawn from mtState.
  double GaussianNoiseGenerator_randn() noexcept;

  // Writes the next two MT19937 outputs of the 625-word state `mt` into `u`, in the order drawn.
  // mt[0..623] is the state vector, mt[624] the count of words used since the last regeneration.
  static void GaussianN_genrand_uint32_vector(std::uint32_t* mt, std::uint32_t* u) noexcept;

  // Uniform value in the open interval (0, 1) with 53-bit resolution from the 625-word state
  // `mt`. Reseeds `mt` with seed 5489 if it draws zero from an invalid or all-zero state.
  static double GaussianNoiseGenerat_genrandu_a(std::uint32_t* mt) noexcept;

  Inputs inputs{};
  Outputs outputs{};

 private:
  // Selects the normal generator (the Mersenne-Twister ziggurat) and holds the seeds of two
  // generators this model never selects; set by `initialize`, constant afterwards.
  std::uint32_t generatorSettings[7]{};
  // MT19937 state: words 0..623 the state vector, word 624 the count of words used (624: all).
  std::uint32_t mtState[625]{};
  RunTimeModel rtm{};
};
