#pragma once
// Drives for tests: a drive mapped to a real temporary directory.

#include <gtest/gtest.h>

#include <string>

#include "dos/drive_table.h"

namespace notix {

// A drive table whose drive `letter` is the host directory `root`, current
// and started in `start` (a host directory at or below `root`).
inline DriveTable DriveOn(char letter, const std::string& root, const std::string& start,
                          NameEncoding names = NameEncoding::kBytes) {
  DriveTable drives;
  EXPECT_EQ(drives.MapDrives(std::string(1, letter) + "=" + root), std::nullopt) << root;
  EXPECT_EQ(drives.StartIn(start), std::nullopt) << start;
  drives.SetNameEncoding(names);
  return drives;
}

}  // namespace notix
