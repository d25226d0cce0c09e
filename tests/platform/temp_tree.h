#pragma once
// A real temporary directory for the DOS service tests, removed with
// everything in it when the test ends. Its path is canonical (no links), as
// the drive table keeps its roots.

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace notix {

class TempTree {
 public:
  TempTree() {
    std::string pattern = testing::TempDir() + "notix-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    char resolved[PATH_MAX];
    root_ = realpath(pattern.c_str(), resolved) ? resolved : pattern;
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  void MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
  }
  void MakeFile(const std::string& relative, const std::string& content = "") const {
    std::ofstream(Path(relative), std::ios::binary) << content;
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& relative) const {
    struct stat st;
    return lstat(Path(relative).c_str(), &st) == 0;
  }

 private:
  std::string root_;
};

}  // namespace notix
