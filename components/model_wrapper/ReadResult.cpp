/*
 * Turns one input-reader result into Core's action, reading the engine state only for the failure
 * codes where stopping decides between Stop and Error.
 */
#include "ReadResult.h"

#include "DODOEngineState.h"
#include "DODOModule.h"

std::optional<int> coreExceptionForReadResult(std::int32_t result, std::uint32_t (*engineState)()) {
  if (result >= 0) return std::nullopt;
  if (result == -15) return DODO::StopException;
  const bool consultsState = result == -1 || result == -2 || (result >= -14 && result <= -11);
  if (!consultsState) return std::nullopt;
  // With the stopping bit set, a failed read counts as part of the shutdown rather than an error.
  return (engineState() & DODO::EngineStateStopping) != 0 ? DODO::StopException : DODO::ErrorException;
}
