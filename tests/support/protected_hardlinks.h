#pragma once
// The kernel's fs.protected_hardlinks set to 0 for a test, as many systems
// leave it: any user may then link a file they cannot read into a
// directory of theirs. Put back as it was when the test ends. And the
// attack it lets through.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/as_nobody.h"
#include "support/file_facts.h"
#include "support/temp_tree.h"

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

// What an attacker does with unprotected hard links: `secret` of `tree`
// becomes a root file holding `bytes` that only root may read, with the
// extended attribute user.note; the directory `dir` becomes nobody's, and
// nobody links the secret file into it as DESCRIPT.ION. Whether all went
// so. Needs root and UnprotectedHardLinks.
[[nodiscard]] inline bool PlantRootFileAsNobody(const TempTree& tree, const std::string& secret,
                                                const std::string& bytes, const std::string& dir) {
  tree.File(secret, bytes);
  const std::string link = tree.Path(dir + "/DESCRIPT.ION");
  return chmod(tree.Path(secret).c_str(), 0600) == 0 &&
         SetXattr(tree.Path(secret), "user.note", "root's") &&
         chmod(tree.Root().c_str(), 0755) == 0 &&
         chown(tree.Path(dir).c_str(), kNobody, kNobody) == 0 &&
         AsNobody([&] { return ::link(tree.Path(secret).c_str(), link.c_str()) == 0 ? 0 : 1; }) ==
             0;
}

}  // namespace notix
