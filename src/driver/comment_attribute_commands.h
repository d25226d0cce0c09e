#pragma once
// The bridge between descriptions and the comments the Linux desktop keeps
// in the extended attribute user.xdg.comment (file managers show and edit
// them):
//
//   --xattr-export [FILE...]          each description to its file's comment
//   --xattr-import [--force] [FILE...] each comment to a file without a
//                                     description (--force: also over one
//                                     that differs)
//   --xattr-diff [FILE...]            the files whose two differ
//
// Without FILEs, every entry of the current directory is taken that has a
// description (export), a comment (import), or either (diff); symbolic
// links and special files carry no comment and are passed over. The
// description file stays the record that travels (archives, shares, FAT
// disks); the comment is the same text where the desktop shows it.

#include <string_view>
#include <vector>

#include "driver/describe.h"

namespace notix {

// Whether `command` (the first argument) is one of these.
bool IsCommentAttributeCommand(std::string_view command);

// Runs the command and returns the exit code: 0 when every file was done
// (for --xattr-diff: when no file differs); 1 when a file could not be done
// and was reported (--xattr-diff: when a file differs); 2 for a malformed
// command, and for --xattr-diff when a file could not be compared.
int RunCommentAttributeCommand(std::string_view command, const std::vector<std::string>& args,
                               DescribeFacilities& facilities, ScriptOutput& out);

}  // namespace notix
