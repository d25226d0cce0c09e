/*
 * Answers the options a Linux user tries (--help, -h, --version) and any unknown argument starting
 * with "--", before the program does anything else. LongOptionAnswer walks the arguments in order
 * and checks each against the kLongOptions table, whose entries give the name, the short name, the
 * help summary and the function that builds the answer. HelpText joins the usage lines, the Linux
 * notes and the help sections, which EntryLines lays out in two columns. GiveOptionAnswer then
 * writes the answer to standard output or standard error and returns the exit code.
 */
#include "driver/long_options.h"

#include <algorithm>
#include <span>

#include "codepage/escape.h"
#include "driver/describe.h"
#include "driver/end_screens.h"
#include "driver/find.h"
#include "driver/move_commands.h"
#include "driver/termination.h"
#include "ending/run_ending.h"

namespace notix {
namespace {

// With kVersion at "1.08" this gives "notix 1.08" and a line end.
std::string VersionText() { return "notix " + std::string(kVersion) + "\n"; }

// Exit code 2, the one GNU tools use for a usage error.
constexpr int kUnknownOption = 2;

struct LongOption {
  std::string_view Name;
  std::string_view ShortName;  // empty when there is none
  std::string_view Summary;    // its line in the help text
  // Called only when its option matches. The text it returns becomes an OptionAnswer with IsError
  // false and exit code 0.
  std::string (*Answer)();
};

// The order is the order of the help text's Options section, because HelpText pairs names[i] with
// kLongOptions[i]. The first entry that names an argument answers it.
constexpr LongOption kLongOptions[] = {
    {"--help", "-h", "show this text and exit", HelpText},
    {"--version", "", "show the version and exit", VersionText},
};

// A name and what it does; a "\n" in `Text` continues it on the next line.
struct HelpEntry {
  std::string_view Name;
  std::string_view Text;
};

constexpr HelpEntry kEnvironment[] = {
    {"NOTIX_DRIVES",
     "drive letters mapped to host directories, as in\n"
     "'C=/srv/dos;D=/mnt/floppy' (C: is / unless mapped)"},
    {"NOTIX_COUNTRY", "a DOS country code (049) for the date and time formats"},
    {"NOTIX_CODEPAGE", "437 or UTF-8: the encoding of the description file"},
    {"LC_TIME", "the date and time formats when NOTIX_COUNTRY is unset"},
    {"ESCDELAY", "milliseconds a lone Esc waits for the rest of a key\n(about 100 by default)"},
};

constexpr std::string_view kOnLinux =
    "On Linux:\n"
    "  Quote the include list so that the shell leaves its patterns alone:\n"
    "  notix '*.txt;*.doc'. A host path names that directory, blanks and all:\n"
    "  notix \"/home/ann/My Documents\".\n"
    "  Every file is listed but hidden ones (names beginning with a dot, as ls\n"
    "  hides them) and DESCRIPT.ION itself. A long name (CMakeLists.txt) is shown\n"
    "  as spelled, with a mark in the last column where it is wider than its\n"
    "  column, and a pattern matches it whole: '*.tar.gz' lists a.b.tar.gz.\n"
    "  TODO.TXT and todo.txt are two files with a description each.\n";

constexpr HelpEntry kDescribeCommands[] = {
    {"--get FILE...",
     "write each FILE's description: its name, a tab, the text\n"
     "(the name alone when it has none), a line each, with\n"
     "\\t \\n \\\\ \\xHH for control characters"},
    {"--set FILE TEXT", "give FILE the description TEXT, kept whole"},
    {"--remove FILE...", "remove the descriptions of the FILEs"},
    {"--set-from FILE",
     "set descriptions from lines as --get writes them, in FILE\n"
     "(- for standard input); a name alone removes the file's\n"
     "description. A line that cannot be made is reported with\n"
     "its number, and then nothing is written"},
};

constexpr HelpEntry kMoveCommands[] = {
    {"--mv FILE... DEST", "move or rename files as mv does, with their descriptions"},
    {"--cp FILE... DEST", "copy files and trees as cp -a does, with their descriptions"},
    {"-n, --no-clobber", "with --mv and --cp: keep a DEST that exists"},
    {"--rm FILE...", "remove files and empty directories with their descriptions"},
    {"--orphans DIR...",
     "write the descriptions of files that are gone (in the\n"
     "current directory when no DIR is given): the path, a tab,\n"
     "the text, escaped as --get escapes them"},
    {"--prune DIR...", "remove the descriptions of files that are gone"},
};

constexpr std::string_view kMoveNote =
    "  notix --mv IMG_0001.jpg holiday/lake.jpg\n"
    "  mv, cp and rm used directly leave the descriptions behind; notix --orphans\n"
    "  lists them and notix --prune removes them.\n";

constexpr HelpEntry kCommentCommands[] = {
    {"--xattr-export", "each description to its file's comment"},
    {"--xattr-import",
     "each comment to its file when that has no description\n"
     "(with --force: also over one that differs)"},
    {"--xattr-diff", "name, description, comment where they differ (exit 1)"},
};

constexpr std::string_view kCommentFiles =
    "  each of the FILEs named after it, or of every file in the current directory\n";

constexpr std::string_view kDescribeExample =
    "  for f in *.txt; do notix --set \"$f\" \"$(head -n 1 \"$f\")\"; done\n"
    "  notix --get *.txt > list; vi list; notix --set-from list\n";

constexpr HelpEntry kFindCommand[] = {
    {"--find TEXT [DIR]",
     "write each record whose description holds TEXT in any\n"
     "case: path, tab, description, escaped as by --get (DIR: .)"},
    {"-r", "and every directory below DIR, without following links"},
    {"--regex", "TEXT is an extended regular expression (regcomp)"},
};

constexpr std::string_view kFindExample = "  notix --find -r 'invoice 94' ~/docs\n";

constexpr std::string_view kListSearch =
    "In the list, F7 finds a row by its name or description, F3 the next one.\n";

constexpr std::string_view kManual =
    "The manual: man notix once installed; in the source tree, man -l doc/notix.1\n";

// The name starts after two blanks and the text at column 20. For example, "--set FILE TEXT"
// becomes "  --set FILE TEXT" (17 characters), padded to 20, then its text.
constexpr std::size_t kNameColumn = 2;
constexpr std::size_t kTextColumn = 20;

// `entry` as lines: the name, then its text from kTextColumn on; a name
// that reaches that column has a line of its own.
std::string EntryLines(const HelpEntry& entry) {
  std::string lines;
  std::string_view name = entry.Name;
  // Only a name of 18 characters or more goes on its own line. The longest in the tables ("--mv
  // FILE... DEST", 17) ends at column 19 and keeps its text beside it.
  if (kNameColumn + name.size() >= kTextColumn) {
    lines = std::string(kNameColumn, ' ') + std::string(name) + "\n";
    name = "";
  }
  std::string_view text = entry.Text;
  while (true) {
    // find gives npos when there is no "\n" left; min clamps it to the size, so the last piece
    // ends the loop at the return below.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string line = std::string(kNameColumn, ' ') + std::string(name);
    // The +1 keeps at least one blank between name and text, even for a 17-character name that
    // ends exactly at column 19.
    line.resize(std::max(line.size() + 1, kTextColumn), ' ');
    lines += line + std::string(text.substr(0, end)) + "\n";
    if (end == text.size()) return lines;
    // Continuation lines have no name, so their text lines up under the first line's, at column
    // 20.
    name = "";
    text.remove_prefix(end + 1);
  }
}

std::string Section(std::string_view title, std::span<const HelpEntry> entries) {
  std::string section = std::string(title) + ":\n";
  for (const HelpEntry& entry : entries) section += EntryLines(entry);
  return section;
}

bool IsNamed(const LongOption& option, std::string_view arg) {
  return arg == option.Name || (!option.ShortName.empty() && arg == option.ShortName);
}

// The option's names as the help text lists them: "-h, --help".
std::string HelpName(const LongOption& option) {
  if (option.ShortName.empty()) return std::string(option.Name);
  return std::string(option.ShortName) + ", " + std::string(option.Name);
}

// The command line's help switches (/?, -?), which show the usage screen:
// a switch character, then a question mark.
bool IsHelpSwitch(std::string_view arg) {
  // Needs at least two characters, so a lone "-" or "/" is not a help switch. Anything after the
  // question mark is ignored: "/?x" counts too.
  return arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') && arg[1] == '?';
}

OptionAnswer UnknownOption(const std::string& arg) {
  // Escaped in its UTF-8 form, which escapes every byte a terminal could
  // act on in any locale.
  const std::string shown = EscapeBytes(arg, Encoding::kUtf8);
  // Each command check gets the argument alone in the list, as if it came first. So "--find"
  // placed after another argument is told it must be the first, not that it is unknown.
  const std::string hint = IsDescribeCommand({arg}) || IsFindCommand({arg}) || IsMoveCommand({arg})
                               ? " must be the first argument"
                               : " is no option of notix";
  // Flagged as an error, so GiveOptionAnswer writes it to standard error.
  return OptionAnswer{"NOTIX: " + shown + hint + " (notix --help lists the options)\n", true,
                      kUnknownOption};
}

}  // namespace

std::string HelpText() {
  std::string text;
  for (std::string_view line : UsageText()) text += std::string(line) + "\n";
  // The names are built in full before any view of them is taken. HelpEntry keeps only
  // string_views, so the strings must not move or be freed before Section has read them.
  std::vector<std::string> names;
  for (const LongOption& option : kLongOptions) names.push_back(HelpName(option));
  std::vector<HelpEntry> options;
  for (std::size_t i = 0; i < names.size(); ++i) {
    options.push_back({names[i], kLongOptions[i].Summary});
  }
  // Each part ends with an empty line, except the last section before the manual line.
  text += std::string(kOnLinux) + "\n";
  text += Section("Options", options) + "\n";
  text += Section("Descriptions from scripts, without the list", kDescribeCommands);
  text += std::string(kDescribeExample) + "\n";
  text += Section("Files with their descriptions", kMoveCommands);
  text += std::string(kMoveNote) + "\n";
  text += Section("Finding descriptions, without the list", kFindCommand);
  text += std::string(kFindExample) + "\n";
  text += std::string(kListSearch) + "\n";
  text +=
      Section("The desktop's comments (user.xdg.comment; plain cp drops them)", kCommentCommands);
  text += std::string(kCommentFiles) + "\n";
  text += Section("Environment", kEnvironment) + "\n";
  text += kManual;
  return text;
}

std::optional<OptionAnswer> LongOptionAnswer(const std::vector<std::string>& args) {
  // Arguments are taken in order, and the first that decides wins. A help switch seen before any
  // long option returns nothing, so the usage screen shows. Arguments with a single "-", or none,
  // are passed over.
  for (const std::string& arg : args) {
    for (const LongOption& option : kLongOptions) {
      // Matched before the help-switch check, so "-h" gets the help text. "-?" is not in the table
      // and still leads to the usage screen.
      if (IsNamed(option, arg)) return OptionAnswer{option.Answer()};
    }
    if (IsHelpSwitch(arg)) return std::nullopt;
    // Only reached when no table entry named the argument, so the known long options are never
    // called unknown.
    if (arg.starts_with("--")) return UnknownOption(arg);
  }
  return std::nullopt;
}

int GiveOptionAnswer(const OptionAnswer& answer, const std::function<void(std::string_view)>& out,
                     const std::function<void(std::string_view)>& err) {
  // Error answers go straight to err, with no catch around the write.
  if (answer.IsError) {
    err(answer.Text);
    return answer.ExitCode;
  }
  // out throws a RunEnding when it cannot write (a full device, a closed output). The run then
  // ends with that ending's number, not the answer's exit code, and the report gets a line end of
  // its own.
  try {
    out(answer.Text);
  } catch (const RunEnding& ending) {
    err(FailureReport(ending) + "\n");
    return ending.Number();
  }
  return answer.ExitCode;
}

}  // namespace notix
