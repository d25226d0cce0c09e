#pragma once
// What a test checks of a file beyond its bytes: owner, mode, inode,
// extended attributes and access ACLs (built as the kernel stores them), and
// the names a directory holds.

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace notix {

inline struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

inline mode_t PermissionsOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

// The value of an extended attribute of `path` itself, or nothing.
inline std::optional<std::string> XattrOf(const std::string& path, const std::string& name) {
  char value[4096];
  const ssize_t length = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
  if (length < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(length));
}

inline bool SetXattr(const std::string& path, const std::string& name, const std::string& value) {
  return lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// An access ACL in the kernel's form: owner rw, user `user` rw, owning
// group r, mask r (so `user` may only read), others nothing.
inline std::string AccessAclWithMask(uint32_t user) {
  std::string acl;
  const auto put = [&acl](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  const auto entry = [&put](uint16_t tag, uint16_t perm, uint32_t id) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  };
  constexpr uint32_t kNoId = 0xFFFFFFFF;
  put(2, 4);              // version
  entry(0x01, 6, kNoId);  // owner
  entry(0x02, 6, user);   // a named user
  entry(0x04, 4, kNoId);  // owning group
  entry(0x10, 4, kNoId);  // mask
  entry(0x20, 0, kNoId);  // others
  return acl;
}

// The names in directory `dir`.
inline std::set<std::string> EntriesOf(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace notix
