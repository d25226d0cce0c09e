#pragma once
// A walk through a host directory tree for its description files, for
// searching them. Only the description files are read: the other entries
// are known by their names and the type the directory itself records,
// never looked at one by one (a file system that records no type costs a
// look at each entry). Each directory is opened through the one above it,
// held while it is read, and never through a symbolic link: a link to a
// directory, a loop of links among them, is not followed.

#include <functional>
#include <string>
#include <string_view>

namespace notix {

// What a walk meets. Paths are relative to the top directory, "" for the
// top itself, with "/" between names, as the host spells them.
struct DescFileVisitor {
  // The bytes of the description file of the directory `dir`: a regular
  // file named DESCRIPT.ION in any letter case (that spelling itself
  // first, else the smallest twin, byte by byte). Anything else under that
  // name (a link, a directory) is left alone.
  std::function<void(std::string_view dir, std::string_view bytes)> DescFile;
  // A directory or description file at `path` that could not be read, in
  // the host's words ("Permission denied"); the walk goes on without it.
  std::function<void(std::string_view path, std::string_view hostWords)> Failure;
};

// Reads the description file of the host directory `topDir` (as given:
// relative to the working directory, or absolute; a link given here is
// followed, as the user named it) and, when `recursive`, those of every
// directory below it, each directory before those below it, which come in
// the byte order of their names.
void WalkDescFiles(const std::string& topDir, bool recursive, const DescFileVisitor& visitor);

}  // namespace notix
