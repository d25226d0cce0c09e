#pragma once
// A record carried with its file: taken from one description file, put
// into another, or renamed where it stands. Pure functions over the bytes,
// as desc_merge.h's; every other byte of a file stays as it was.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/desc_merge.h"
#include "codepage/encoding.h"

namespace notix {

// `current` with `key`'s file described by `desc` alone: every record of
// that file (a replaced file's) removed, then, when `desc` is given, a new
// record named `nameBytes` (as NameForNewRecord writes it) added after the
// last one. Nothing when nothing changes.
std::optional<std::string> ReplaceRecord(std::string_view current, const DescKey& key,
                                         std::string_view nameBytes,
                                         const std::optional<std::string>& desc, Encoding encoding);

// `current` with the first record of `from`'s file renamed `nameBytes` (as
// NameForNewRecord writes it) where it stands, its description and line
// end byte for byte, and every other record of either file removed: a file
// renamed within its directory, over whatever had the new name. Without a
// record of `from`'s file, the records of `to`'s file are removed. Nothing
// when nothing changes.
std::optional<std::string> RenameRecord(std::string_view current, const DescKey& from,
                                        const DescKey& to, std::string_view nameBytes,
                                        Encoding encoding);

// A record whose file is gone.
struct Orphan {
  std::string NameBytes;  // as written, without quotes, in the file's encoding
  std::string Desc;       // its whole description (RecordDescription)
  DescKey Key;            // its records, and no record of a file that exists
};

// The records of `current` (in `fileEncoding`) that name no entry of the
// directory: no name of `hostNames` (in `hostEncoding`, "." and ".."
// implied) equals theirs, whatever the case of either. A record without a
// name is no orphan, nor one whose name is not text in the file's
// encoding, unless an entry spells it byte for byte.
std::vector<Orphan> FindOrphans(std::string_view current, Encoding fileEncoding,
                                const std::vector<std::string>& hostNames, Encoding hostEncoding);

}  // namespace notix
