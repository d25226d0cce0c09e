#pragma once
// The input a script command reads its lines from: a host file by its path,
// or standard input.

#include <string>

namespace notix {

// Reads the whole of `path` into `bytes`: a host path relative to the
// working directory or absolute (a pipe or a terminal as well as a file),
// or standard input for "-". 0, or the host's errno value.
int ReadWholeInput(const std::string& path, std::string& bytes);

}  // namespace notix
