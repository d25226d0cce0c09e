/*
 * Checks that host errno values become the DOS error numbers the program reports, and that
 * FailHost ends the run by throwing a RunEnding that carries the number, the failed action, the
 * path and the host's strerror text.
 */
#include "dos/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace notix {
namespace {

TEST(DosErrorForErrnoTest, MapsHostErrorsToDosErrors) {
  // Only ELOOP and EINVAL depend on the direction: they give 100 when reading and 101 when
  // writing, while every other errno listed maps the same both ways.
  const struct {
    int err;
    int reading;
    int writing;
  } cases[] = {
      {EROFS, 150, 150}, {ENOMEDIUM, 152, 152}, {ENXIO, 152, 152},  {ENODEV, 152, 152},
      {EIO, 162, 162},   {ENOSPC, 101, 101},    {EDQUOT, 101, 101}, {EACCES, 5, 5},
      {EPERM, 5, 5},     {ENOENT, 2, 2},        {ENOTDIR, 3, 3},    {EMFILE, 4, 4},
      {ENFILE, 4, 4},    {ELOOP, 100, 101},     {EINVAL, 100, 101},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(DosErrorForErrno(c.err, IoDirection::kReading)), c.reading) << c.err;
    EXPECT_EQ(static_cast<int>(DosErrorForErrno(c.err, IoDirection::kWriting)), c.writing) << c.err;
  }
}

TEST(FailHostTest, EndsTheRunWithTheCodeAndWhereItFailed) {
  try {
    FailHost(EROFS, IoDirection::kWriting, "writing", "c:\\work\\DESCRIPT.ION");
    FAIL() << "FailHost returned";
  } catch (const RunEnding& ending) {
    EXPECT_EQ(ending.Number(), 150);
    ASSERT_TRUE(ending.Location.has_value());
    EXPECT_EQ(ending.Location->Action, "writing");
    EXPECT_EQ(ending.Location->Path, "c:\\work\\DESCRIPT.ION");
    EXPECT_EQ(ending.Location->HostWords, std::strerror(EROFS));
  }
}

}  // namespace
}  // namespace notix
