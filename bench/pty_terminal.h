#pragma once
// The terminal end of a pseudo-terminal, for the measurements that run
// NOTIX on one: it reads all that is written, counts the bytes, and answers
// the device attributes query as every terminal does, so that the end of a
// run waits for no answer that never comes.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <thread>
#include <vector>

namespace notix {

// Milliseconds on a steady clock.
inline double WallMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

class PtyTerminal {
 public:
  explicit PtyTerminal(int master) : master_(master), thread_([this] { Run(); }) {}
  ~PtyTerminal() {
    stop_ = true;
    thread_.join();
  }
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // The bytes written so far.
  std::size_t Bytes() const { return bytes_; }
  // The bytes written so far, once the writing has paused.
  std::size_t Settled() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return bytes_;
  }

 private:
  void Run() {
    constexpr std::string_view kQuery = "\x1b[c";
    constexpr std::string_view kAnswer = "\x1b[?62;22c";
    std::vector<char> buffer(1 << 16);
    while (!stop_) {
      pollfd in{master_, POLLIN, 0};
      if (poll(&in, 1, 10) <= 0) continue;
      const ssize_t got = read(master_, buffer.data(), buffer.size());
      if (got <= 0) return;
      bytes_ += static_cast<std::size_t>(got);
      const std::string_view written(buffer.data(), static_cast<std::size_t>(got));
      if (written.find(kQuery) != std::string_view::npos &&
          write(master_, kAnswer.data(), kAnswer.size()) < 0) {
        return;
      }
    }
  }

  int master_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> bytes_{0};
  std::thread thread_;
};

}  // namespace notix
