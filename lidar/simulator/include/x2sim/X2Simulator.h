#pragma once
// An X2 scanner on a pseudo-terminal: a thread writes the traffic of X2TrafficGenerator at the
// real rate (each packet when its last sample is measured), power-on messages first.
//
// With a link path, the simulator keeps a symbolic link there pointing at the current slave,
// like a udev name (/dev/serial/by-id/…), and holds it against other simulators (PortLink):
// stop() removes port and link ("unplug"), a later start() creates a new pseudo-terminal behind
// the same link ("plug in again").
//
// start(), stop() and path() from one controlling thread.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "x2sim/PortLink.h"
#include "x2sim/PseudoTerminal.h"
#include "x2sim/X2TrafficGenerator.h"

namespace x2sim {

class X2Simulator {
 public:
  X2Simulator(X2SimulatorConfig config, X2Scene scene, std::string linkPath = {});
  ~X2Simulator();  // stop()
  X2Simulator(const X2Simulator&) = delete;
  X2Simulator& operator=(const X2Simulator&) = delete;

  /// Powers the scanner on: new pseudo-terminal, link updated, writer thread started.
  /// False with `error` set on failure, also when the link path is in use by another simulator
  /// or holds something else than a simulator's link. Each start begins a fresh traffic stream.
  bool start(std::string& error);
  /// Unplugs: stops the thread, closes the pseudo-terminal and removes the link.
  void stop();

  /// The path a driver should open: the link when one was given, else the slave path.
  std::string path() const;

 private:
  void run();

  const X2SimulatorConfig config_;
  const X2Scene scene_;
  const std::string linkPath_;
  PortLink link_;
  PseudoTerminal terminal_;
  std::string slavePath_;
  std::thread writer_;
  // Guards stopping_: stop() sets it and notifies while the writer sleeps until a packet is
  // due; without the lock the notification could fall between its check and its wait.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace x2sim
