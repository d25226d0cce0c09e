/*
 * Creates a uniquely named directory under the system temporary directory, offers helpers that
 * build, read, date and check files by paths relative to it, and deletes the whole tree when
 * destroyed. Copying is deleted, so only one object ever removes a given tree.
 */
#pragma once
// A real temporary directory for tests, removed with everything in it when
// the test ends.

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace notix {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "notix-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    // Canonical (no links), as the drive table keeps its roots.
    std::error_code ignored;
    root_ = std::filesystem::canonical(pattern, ignored).string();
    // If canonicalising fails, the raw mkdtemp path is kept so Path still yields usable names.
    if (root_.empty()) root_ = pattern;
  }
  ~TempTree() {
    std::error_code ignored;
    // Restore write permission a test may have taken away, then remove.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      // remove_all cannot delete entries inside a directory that lacks owner write or search
      // permission; symlinked directories are skipped so nothing outside the tree changes.
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  void Dir(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
  }

  void File(const std::string& relative, const std::string& bytes = "") const {
    std::ofstream out(Path(relative), std::ios::binary);
    out << bytes;
  }

  // Sets the modification time from local calendar values.
  void Touch(const std::string& relative, int year, int month, int day, int hour, int minute,
             int second = 0) const {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A value of -1 lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    std::time_t when = std::mktime(&tm);
    struct timeval times[2] = {{when, 0}, {when, 0}};
    // Both access and modification times become `when`; lutimes changes a symbolic link itself
    // rather than the file it points to.
    lutimes(Path(relative).c_str(), times);
  }

  std::string Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& relative) const {
    std::error_code ignored;
    // symlink_status makes a dangling link count as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(Path(relative), ignored));
  }

 private:
  std::string root_;
};

}  // namespace notix
