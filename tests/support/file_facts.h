#pragma once
// What a test checks of a file beyond its bytes: owner, mode, inode,
// extended attributes and access ACLs (built as the kernel stores them), and
// the names a directory holds; and the set-up of a file whose owner, ACL and
// attributes a save must keep.

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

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

// The user and group nobody, to whom a test run as root gives a file.
inline constexpr uid_t kNobody = 65534;

// Gives the file `path` what a save must keep: nobody as its owner and
// group, an access ACL with a mask (AccessAclWithMask), the extended
// attribute user.note, and the mode 06640, whose set-ID bits a save drops.
// False when the file system keeps no ACLs, with only the owner given.
// Needs root.
[[nodiscard]] inline bool GiveAwayWithAclAndNote(const std::string& path) {
  EXPECT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;
  if (!SetXattr(path, "system.posix_acl_access", AccessAclWithMask(1234))) return false;
  EXPECT_TRUE(SetXattr(path, "user.note", "kept")) << path;
  EXPECT_EQ(chmod(path.c_str(), 06640), 0) << path;
  return true;
}

// Expects the file `path` to have kept what GiveAwayWithAclAndNote gave
// it, but the set-ID bits; `what` names the case.
inline void ExpectKeptOwnerAclAndNote(const std::string& path, const std::string& what) {
  const struct stat st = StatOf(path);
  EXPECT_EQ(st.st_uid, kNobody) << what;
  EXPECT_EQ(st.st_gid, kNobody) << what;
  EXPECT_EQ(st.st_mode & 07777, 0640u) << what;
  EXPECT_EQ(XattrOf(path, "system.posix_acl_access"), AccessAclWithMask(1234)) << what;
  EXPECT_EQ(XattrOf(path, "user.note"), "kept") << what;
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
