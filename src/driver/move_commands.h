#pragma once
// Descriptions that follow their files. `--mv SOURCE... DEST`, `--cp
// SOURCE... DEST` and `--rm FILE...` move, copy and remove files as mv,
// cp -a and rm -d do, and carry each file's record along; `--orphans
// [DIR...]` lists the records whose files are gone, and `--prune [DIR...]`
// removes them.
//
// The file comes first and its description second, each description file
// written through the one save, one directory's lock at a time: the record
// is read from the source's file, written into the destination's, and only
// then removed from the source's, so that a failure at any step loses
// neither. A failure is reported with the state of the file and of its
// description, and the description that was not carried is printed as
// --get prints it, so that it can be set again.

#include <string>
#include <vector>

#include "driver/describe.h"

namespace notix {

// Whether the program's arguments ask for one of these commands.
bool IsMoveCommand(const std::vector<std::string>& args);

// Runs the command of `args` and returns the process exit code: 0; 1 when
// a file or a description could not be moved, copied or removed; 2 for a
// malformed command.
int RunMoveCommand(const std::vector<std::string>& args, DescribeFacilities& facilities);

}  // namespace notix
