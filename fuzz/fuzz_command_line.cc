// The command line on arbitrary argument vectors (split at NUL bytes) over
// a fixed drive table: it either builds whole, consistent paths or ends
// the run, and always leaves the drives as it found them.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos_posix.h"
#include "driver/command_line.h"
#include "ending/run_ending.h"

namespace {

notix::PosixDos& FixedDos() {
  static std::unique_ptr<notix::PosixDos> dos = [] {
    std::string root = (std::filesystem::temp_directory_path() / "notix-fuzz-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) std::abort();
    for (const char* dir : {"/c/WORK/SUB", "/c/DOCS", "/d/TMP"}) {
      std::filesystem::create_directories(root + dir);
    }
    std::string drives = "C=" + root + "/c;D=" + root + "/d";
    notix::PosixDosSetup setup = notix::SetUpPosixDos(drives.c_str(), "001", root + "/c/WORK");
    if (!setup.Dos) std::abort();
    return std::move(setup.Dos);
  }();
  return *dos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  notix::PosixDos& dos = FixedDos();
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  args.push_back(current);
  std::string before = dos.CurrentDirectory(0);
  int drive = dos.CurrentDrive();
  notix::DateTimeSettings settings;
  notix::CommandArguments arguments = notix::ReadProgramArguments(dos, args);
  if (arguments.PathOnNoDrive) return 0;
  try {
    notix::CommandLine line = notix::ReadCommandLine(dos, arguments, settings);
    // Paths are kept whole, however long.
    if (line.ListDir.empty() || line.ListDir.back() != '\\' || line.PatternList.empty() ||
        line.FullSpec != line.ListDir + line.PatternList ||
        line.DescFilePath != line.ListDir + "DESCRIPT.ION") {
      std::abort();
    }
  } catch (const notix::RunEnding& ending) {
    if (ending.Code != notix::EndCode::kUsage) std::abort();
  }
  if (dos.CurrentDirectory(0) != before || dos.CurrentDrive() != drive) std::abort();
  return 0;
}
