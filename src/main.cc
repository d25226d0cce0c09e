// NOTIX: the facilities are set up here, then the run takes over.

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "codepage/encoding.h"
#include "dos/dos_posix.h"
#include "dos/host_errors.h"
#include "dos/host_input_posix.h"
#include "driver/command_line.h"
#include "driver/describe.h"
#include "driver/find.h"
#include "driver/long_options.h"
#include "driver/move_commands.h"
#include "driver/run.h"
#include "kit/screen.h"
#include "term/display_text.h"
#include "term/host_console.h"
#include "term/terminal.h"

namespace {

constexpr int kStartUpFailure = 1;
constexpr int kPlainRows = 25;
constexpr uint8_t kStartAttr = 0x07;  // a terminal's own colours cannot be read back

void WriteReportLine(std::string_view report) {
  notix::WriteStandardError(std::string(report) + "\n");
}

// NOTIX_CODEPAGE: the description file's encoding, when the user sets it.
struct CodePageSetting {
  std::optional<notix::Encoding> encoding;
  std::string error;  // a one-line message for a value that names no encoding
};

CodePageSetting ReadCodePageSetting() {
  const char* value = std::getenv("NOTIX_CODEPAGE");
  if (value == nullptr || *value == '\0') return {};
  if (std::optional<notix::Encoding> encoding = notix::EncodingNamed(value)) return {encoding, ""};
  return {std::nullopt, "NOTIX_CODEPAGE: \"" + std::string(value) +
                            "\" is not UTF-8 or a single-byte code page such as 437 or 866"};
}

int RunWithoutTerminal(const notix::CommandArguments& args, notix::Dos& dos,
                       std::optional<notix::Encoding> codePage) {
  bool utf8 = notix::LocaleIsUtf8();
  notix::Screen screen(kPlainRows, kStartAttr);
  screen.SetPlainSink([utf8](std::string_view text) {
    notix::WriteStandardOutput(text == "\n" ? std::string(text) : notix::DisplayText(text, utf8));
  });
  notix::Facilities facilities{.Dos = dos,
                               .Screen = screen,
                               .Utf8 = utf8,
                               .WriteListing =
                                   [](std::string_view rows) {
                                     // A listing that cannot be written (a full device, a closed
                                     // output) ends the run with a report, as ls does.
                                     if (const int err = notix::WriteStandardOutput(rows)) {
                                       notix::FailHost(err, notix::IoDirection::kWriting,
                                                       "writing the listing to", "standard output");
                                     }
                                   },
                               .WriteReport = WriteReportLine,
                               .ForcedEncoding = codePage};
  return notix::RunNotix(args, facilities);
}

// Output for scripts: what cannot be written (a full device, a closed
// output) ends the run.
void WriteOutput(std::string_view text) {
  if (const int err = notix::WriteStandardOutput(text)) {
    notix::FailHost(err, notix::IoDirection::kWriting, "writing to", "standard output");
  }
}

// The script commands: plain lines on standard output and error, with or
// without a terminal.
int RunDescribeCommand(const std::vector<std::string>& args, notix::Dos& dos,
                       std::optional<notix::Encoding> codePage) {
  notix::DescribeFacilities facilities{
      .Dos = dos,
      .Out = WriteOutput,
      .Err = [](std::string_view line) { notix::WriteStandardError(std::string(line) + "\n"); },
      .ReadInput = notix::ReadWholeInput,
      .Utf8 = notix::LocaleIsUtf8(),
      .ForcedEncoding = codePage};
  if (notix::IsMoveCommand(args)) return notix::RunMoveCommand(args, facilities);
  return notix::RunDescribeCommand(args, facilities);
}

// The search through description files: lines on standard output, written
// in blocks, and reports on standard error.
int RunFindCommand(const std::vector<std::string>& args, std::optional<notix::Encoding> codePage) {
  notix::FindFacilities facilities{
      .Out = WriteOutput,
      .Err = [](std::string_view line) { notix::WriteStandardError(std::string(line) + "\n"); },
      .Utf8 = notix::LocaleIsUtf8(),
      .ForcedEncoding = codePage};
  return notix::RunFindCommand(args, facilities);
}

int RunOnTerminal(const notix::CommandArguments& args, notix::Dos& dos, notix::Terminal& terminal,
                  std::optional<notix::Encoding> codePage) {
  notix::Screen screen(terminal.Rows(), kStartAttr, terminal.CurrentColumns());
  screen.AllowDrawing(true);
  screen.SetPlainSink(terminal.PlainSink());
  notix::Keyboard keyboard(terminal.Keys());
  // The screen is shown whenever the program waits for a key.
  keyboard.SetBeforeWait([&] { terminal.Present(screen); });
  // The screen follows the terminal's size, never below the least the
  // program needs; the list learns of it from the keys. A terminal too
  // small for the list hides the screen behind a notice.
  screen.SetVisible(!terminal.TooSmall());
  terminal.SetResizeHook([&](int rows, int cols) {
    screen.Resize(rows >= notix::Terminal::kMinRows ? rows : screen.Rows(), cols);
    screen.SetVisible(!terminal.TooSmall());
  });
  notix::Facilities facilities{.Dos = dos,
                               .Screen = screen,
                               .Keyboard = &keyboard,
                               .Utf8 = terminal.Utf8(),
                               .WriteReport = WriteReportLine,
                               .CleanUp = [&] { terminal.End(screen); },
                               .ForcedEncoding = codePage};
  return notix::RunNotix(args, facilities);
}

// A failure before the run starts: one line on standard error, whatever the
// terminal, since nothing has been drawn yet.
int StartUpFailure(std::string message) {
  // A path in the message may hold control characters; none reaches the terminal.
  for (char& c : message) {
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7F') c = '?';
  }
  notix::WriteStandardError("NOTIX: " + message + "\n");
  return kStartUpFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> programArgs(argv + 1, argv + argc);
  const bool moveCommand = notix::IsMoveCommand(programArgs);
  // A description given to --set may well read "--help".
  const bool scriptCommand =
      notix::IsDescribeCommand(programArgs) || notix::IsFindCommand(programArgs) || moveCommand;
  if (std::optional<notix::OptionAnswer> answer =
          scriptCommand ? std::nullopt : notix::LongOptionAnswer(programArgs)) {
    return notix::GiveOptionAnswer(*answer, WriteOutput, notix::WriteStandardError);
  }
  notix::PosixDosSetup setup = notix::SetUpPosixDosFromEnvironment(
      notix::LocaleIsUtf8() ? notix::NameEncoding::kUtf8 : notix::NameEncoding::kBytes);
  if (!setup.Dos) return StartUpFailure(setup.Error);
  const CodePageSetting codePage = ReadCodePageSetting();
  if (!codePage.error.empty()) return StartUpFailure(codePage.error);
  if (notix::IsFindCommand(programArgs)) return RunFindCommand(programArgs, codePage.encoding);
  if (notix::IsDescribeCommand(programArgs) || moveCommand) {
    return RunDescribeCommand(programArgs, *setup.Dos, codePage.encoding);
  }
  notix::CommandArguments args = notix::ReadProgramArguments(*setup.Dos, programArgs);
  if (args.PathOnNoDrive) {
    return StartUpFailure("the host path " + *args.PathOnNoDrive + " lies on no mapped drive");
  }
  notix::Terminal::OpenResult opened = notix::Terminal::Open();
  switch (opened.Status) {
    case notix::Terminal::OpenStatus::kNotATerminal:
      return RunWithoutTerminal(args, *setup.Dos, codePage.encoding);
    case notix::Terminal::OpenStatus::kRefused:
      return StartUpFailure(opened.Message);
    case notix::Terminal::OpenStatus::kOpened:
      break;
  }
  return RunOnTerminal(args, *setup.Dos, *opened.Terminal, codePage.encoding);
}
