#pragma once
// DOS attribute bytes on a Linux file system. The bits that have no host
// meaning (hidden, system, archive) are stored where the file system can
// hold them: the FAT attribute byte itself on vfat and msdos, else the
// extended attribute user.DOSATTRIB ("0x" and two hex digits, the legacy
// form Samba also reads). The rest is derived from the entry itself.
//
// Nothing here follows a symbolic link: a link is refused with ELOOP.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace notix {

// Where a file system keeps the stored bits.
enum class AttributeStore {
  kFat,     // the FAT attribute byte, through the kernel's FAT ioctls
  kXattr,   // user.DOSATTRIB
  kNowhere  // the file system holds neither; nothing is stored
};

// The store of the file system that holds the open file `fd`.
AttributeStore StoreOf(int fd);

// The stored bits of the entry `name` in the open directory `dirFd`, or
// nothing when none are stored; `own` is what lstat gives.
// A link is never followed: it has none. `store` becomes kNowhere when the
// file system turns out to refuse user extended attributes, so that a scan
// stops asking.
std::optional<uint8_t> ReadStoredAttributes(int dirFd, const std::string& name,
                                            const struct stat& own, AttributeStore& store);

// The attribute byte of an entry named `name`: `own` is what lstat gives,
// `followed` what stat gives through a link (null for a dangling link; the
// same as `own` for anything else).
uint8_t DeriveAttributes(std::string_view name, const struct stat& own, const struct stat* followed,
                         std::optional<uint8_t> stored);

// The attribute byte of the entry `name` of the open directory `dirFd`: 0
// or an errno value (ELOOP for a symbolic link).
int GetHostAttributesAt(int dirFd, const std::string& name, uint8_t& attr);

// Sets the attribute byte of the entry `name` of the open directory
// `dirFd`: hidden, system and archive are stored, and only when that
// changes what is stored. The read-only bit is the owner's write
// permission, which is the user's: it is never changed. A read-only file
// is left as it is (EACCES), and so is a file with several names that is
// not the directory owner's (EPERM). 0 or an errno value (ELOOP for a
// symbolic link). Where nothing can be stored, storing nothing is no
// failure.
int SetHostAttributesAt(int dirFd, const std::string& name, uint8_t attr);

}  // namespace notix
