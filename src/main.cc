// NOTIX: the facilities are set up here, then the run takes over.

#include <string>
#include <vector>

#include "codepage/cp437.h"
#include "dos/dos_posix.h"
#include "driver/run.h"
#include "kit/screen.h"
#include "term/host_console.h"
#include "term/terminal.h"

namespace {

constexpr int kStartUpFailure = 1;
constexpr int kPlainRows = 25;
constexpr uint8_t kStartAttr = 0x07;  // a terminal's own colours cannot be read back

void WriteReportLine(std::string_view report) {
  notix::WriteStandardError(std::string(report) + "\n");
}

int RunWithoutTerminal(const std::vector<std::string>& args, notix::Dos& dos) {
  bool utf8 = notix::LocaleIsUtf8();
  notix::Screen screen(kPlainRows, kStartAttr);
  screen.SetPlainSink([utf8](std::string_view text) {
    notix::WriteStandardOutput(text == "\n" ? std::string(text)
                                            : notix::Cp437ToDisplay(text, utf8));
  });
  notix::Facilities facilities{dos, screen, nullptr, utf8, {}, {}, {}};
  facilities.writeListing = [](std::string_view row) {
    notix::WriteStandardOutput(std::string(row) + "\n");
  };
  facilities.writeReport = WriteReportLine;
  return notix::RunNotix(args, facilities);
}

int RunOnTerminal(const std::vector<std::string>& args, notix::Dos& dos,
                  notix::Terminal& terminal) {
  notix::Screen screen(terminal.Rows(), kStartAttr);
  screen.AllowDrawing(true);
  screen.SetPlainSink(terminal.PlainSink());
  notix::Keyboard keyboard(terminal.Keys());
  // The screen is shown whenever the program waits for a key.
  keyboard.SetBeforeWait([&] { terminal.Present(screen); });
  terminal.SetRedrawHook([&] { terminal.Present(screen); });
  notix::Facilities facilities{dos, screen, &keyboard, terminal.Utf8(), {}, WriteReportLine, [&] {
                                 terminal.Present(screen);
                                 terminal.Restore();
                               }};
  return notix::RunNotix(args, facilities);
}

}  // namespace

int main(int argc, char** argv) {
  notix::PosixDosSetup setup = notix::SetUpPosixDosFromEnvironment(
      notix::LocaleIsUtf8() ? notix::NameEncoding::kUtf8 : notix::NameEncoding::kBytes);
  if (!setup.dos) {
    notix::WriteStandardError("NOTIX: " + setup.error + "\n");
    return kStartUpFailure;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  notix::Terminal::OpenResult opened = notix::Terminal::Open();
  switch (opened.status) {
    case notix::Terminal::OpenStatus::kNotATerminal:
      return RunWithoutTerminal(args, *setup.dos);
    case notix::Terminal::OpenStatus::kRefused:
      notix::WriteStandardError("NOTIX: " + opened.message + "\n");
      return kStartUpFailure;
    case notix::Terminal::OpenStatus::kOpened:
      break;
  }
  return RunOnTerminal(args, *setup.dos, *opened.terminal);
}
