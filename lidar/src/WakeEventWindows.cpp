/*
 * Implements WakeEvent with a manual-reset Windows event kept in native_ as an integer, with
 * INVALID_HANDLE_VALUE marking that there is no event. signal() sets the event, and waitFor()
 * returns true only when the wait reports it signalled; a timeout or a failed wait gives false.
 */
#include "x2/WakeEvent.h"

#include <windows.h>

#include "platform/WindowsText.h"

namespace x2 {
namespace {
HANDLE handleOf(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }
}  // namespace

WakeEvent::~WakeEvent() { close(); }

bool WakeEvent::create(std::string& error) {
  close();
  // Manual reset: once set it stays set, for every wait that follows.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    error = dozeru::platform::SystemErrorText(GetLastError());
    return false;
  }
  native_ = reinterpret_cast<std::intptr_t>(event);
  return true;
}

void WakeEvent::close() {
  if (handleOf(native_) != INVALID_HANDLE_VALUE) CloseHandle(handleOf(native_));
  // Resetting the marker means that calling close() twice closes the handle only once.
  native_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

void WakeEvent::signal() { SetEvent(handleOf(native_)); }

bool WakeEvent::waitFor(std::chrono::milliseconds timeout) const {
  return WaitForSingleObject(handleOf(native_), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

}  // namespace x2
