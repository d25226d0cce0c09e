// NOTIX: the facilities are set up here, then the run takes over.

#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/cp437.h"
#include "platform/dos_posix.h"
#include "platform/host_console.h"
#include "platform/screen.h"

namespace {

constexpr int kStartUpFailure = 1;
constexpr int kPlainRows = 25;
constexpr uint8_t kStartAttr = 0x07;  // a terminal's own colours cannot be read back

int RunWithoutTerminal(const std::vector<std::string>& args, notix::Dos& dos) {
  bool utf8 = notix::LocaleIsUtf8();
  notix::Screen screen(kPlainRows, kStartAttr);
  screen.SetPlainSink([utf8](std::string_view text) {
    notix::WriteStandardOutput(text == "\n" ? std::string(text) : notix::Cp437ToDisplay(text, utf8));
  });
  notix::Facilities facilities{dos, screen, nullptr, utf8, {}, {}, {}};
  facilities.writeListing = [](std::string_view row) {
    notix::WriteStandardOutput(std::string(row) + "\n");
  };
  facilities.writeReport = [](std::string_view report) {
    notix::WriteStandardError(std::string(report) + "\n");
  };
  return notix::RunNotix(args, facilities);
}

}  // namespace

int main(int argc, char** argv) {
  notix::PosixDosSetup setup = notix::SetUpPosixDosFromEnvironment();
  if (!setup.dos) {
    notix::WriteStandardError("NOTIX: " + setup.error + "\n");
    return kStartUpFailure;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunWithoutTerminal(args, *setup.dos);
}
