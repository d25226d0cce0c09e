#pragma once
// The kernel's fs.protected_hardlinks set to 0 for a test, as many systems
// leave it: any user may then link a file they cannot read into a
// directory of theirs. Put back as it was when the test ends.

#include <fstream>
#include <string>

namespace notix {

class UnprotectedHardLinks {
 public:
  UnprotectedHardLinks() {
    std::ifstream in(kSetting);
    if (!(in >> previous_)) return;
    std::ofstream out(kSetting);
    set_ = static_cast<bool>(out << "0\n" << std::flush);
  }
  ~UnprotectedHardLinks() {
    if (set_) std::ofstream(kSetting) << previous_ << "\n";
  }
  UnprotectedHardLinks(const UnprotectedHardLinks&) = delete;
  UnprotectedHardLinks& operator=(const UnprotectedHardLinks&) = delete;

  // Whether the setting could be changed (it needs root, and a kernel and
  // container that let it be written).
  bool Set() const { return set_; }

 private:
  static constexpr const char* kSetting = "/proc/sys/fs/protected_hardlinks";
  std::string previous_;
  bool set_ = false;
};

}  // namespace notix
