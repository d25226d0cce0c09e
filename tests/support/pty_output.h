#pragma once
// What the other side of a pseudo-terminal writes, collected from its
// master side by a thread of its own: every byte, in order, seen exactly.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace notix {

class PtyOutput {
 public:
  // Collects from `master` until destroyed; the caller keeps `master` open
  // that long and closes it afterwards.
  explicit PtyOutput(int master) : master_(master), reader_([this] { Collect(); }) {}
  ~PtyOutput() {
    stop_ = true;
    reader_.join();
  }
  PtyOutput(const PtyOutput&) = delete;
  PtyOutput& operator=(const PtyOutput&) = delete;

  // Everything collected so far.
  std::string Output() {
    std::lock_guard lock(mutex_);
    return output_;
  }

  // True once the output holds `text` after position `from`; false when it
  // does not within five seconds.
  bool WaitForOutput(std::string_view text, std::size_t from = 0) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < end;) {
      const std::string out = Output();
      if (out.size() > from && out.find(text, from) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

 private:
  void Collect() {
    while (!stop_) {
      pollfd in{master_, POLLIN, 0};
      if (poll(&in, 1, 10) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        // Once the other side has closed, a read fails at once: no spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  const int master_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
  std::thread reader_;  // last: it starts once everything it uses is there
};

}  // namespace notix
