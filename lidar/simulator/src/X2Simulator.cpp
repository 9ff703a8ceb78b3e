/*
 * Each start() runs one writer thread that builds a generator from the fixed config and scene,
 * sends the power-on messages at once, then sleeps on the steady clock until each packet is due
 * and writes it. stop() sets stopping_ under the mutex and joins the thread before removing the
 * link and closing the terminal, so the thread never writes to a closed port.
 */
#include "x2sim/X2Simulator.h"

#include <chrono>

namespace x2sim {

X2Simulator::X2Simulator(X2SimulatorConfig config, X2Scene scene, std::string linkPath)
    : config_(config), scene_(std::move(scene)), linkPath_(std::move(linkPath)), link_(linkPath_) {}

X2Simulator::~X2Simulator() { stop(); }

bool X2Simulator::start(std::string& error) {
  stop();
  if (!terminal_.open(error)) return false;
  slavePath_ = terminal_.slavePath();
  if (!linkPath_.empty() && !link_.make(slavePath_, error)) {
    terminal_.close();
    return false;
  }
  // Reset before the thread exists, so no lock is needed here.
  stopping_ = false;
  writer_ = std::thread(&X2Simulator::run, this);
  return true;
}

void X2Simulator::stop() {
  if (writer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
  }
  link_.remove();
  terminal_.close();
}

std::string X2Simulator::path() const { return linkPath_.empty() ? slavePath_ : linkPath_; }

void X2Simulator::run() {
  using Clock = std::chrono::steady_clock;
  X2TrafficGenerator generator(config_, scene_);
  std::vector<std::uint8_t> bytes = X2TrafficGenerator::powerOnMessages();
  terminal_.write(bytes.data(), bytes.size());
  const Clock::time_point begin = Clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    bytes.clear();
    const double due = generator.appendNextPacket(bytes);
    const auto dueAt = begin + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(due));
    // A due time already past returns at once, so a writer that fell behind sends late packets
    // back to back; true means stop() was asked and the pending packet is not sent.
    if (wake_.wait_until(lock, dueAt, [this] { return stopping_; })) break;
    terminal_.write(bytes.data(), bytes.size());
  }
}

}  // namespace x2sim
