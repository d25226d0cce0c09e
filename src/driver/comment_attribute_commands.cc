#include "driver/comment_attribute_commands.h"

#include <cerrno>

#include "catalogue/desc_lines.h"
#include "catalogue/desc_merge.h"
#include "dos/host_errors.h"
#include "driver/script_text.h"

namespace notix {
namespace {

constexpr std::string_view kExport = "--xattr-export";
constexpr std::string_view kImport = "--xattr-import";
constexpr std::string_view kDiff = "--xattr-diff";
constexpr std::string_view kForce = "--force";

constexpr int kNotAllDone = 1;
constexpr int kDiffer = 1;
constexpr int kMalformed = 2;
constexpr int kNotCompared = 2;
constexpr std::string_view kUsage =
    "usage: notix --xattr-export [FILE...]  |  notix --xattr-import [--force] [FILE...]  |  "
    "notix --xattr-diff [FILE...]";

// What one command is to do.
struct Request {
  std::vector<std::string> Files;  // host paths
  bool WholeDirectory = false;     // no FILE named: every entry of the current directory
  bool Force = false;
};

// UTF-8 text as the commands print it, as --get prints a description.
std::string Shown(std::string_view utf8, const DescribeFacilities& f) {
  return Escaped(InLocale(utf8, Encoding::kUtf8, f), f);
}

// Where a command writes, and what it needs of the host.
struct Io {
  DescribeFacilities& F;
  ScriptOutput& Out;
  bool FileReported = false;  // a file was not done (or not compared), and said so
};

// Reports a file that was not done.
void Report(const std::string& file, std::string_view why, Io& io) {
  io.Out.Report("NOTIX: " + Escaped(file, io.F) + ": " + std::string(why));
  io.FileReported = true;
}

// Whether `outcome` is a symbolic link or a special file, which a whole
// directory passes over: none can carry a comment.
bool CarriesNoComment(const CommentOutcome& outcome) {
  return outcome.Status == CommentStatus::kSymbolicLink ||
         outcome.Status == CommentStatus::kSpecialFile;
}

std::string WhyNoComment(const CommentOutcome& outcome, IoDirection direction) {
  switch (outcome.Status) {
    case CommentStatus::kSymbolicLink:
      return "a symbolic link: skipped, its target left alone";
    case CommentStatus::kSpecialFile:
      return "not a regular file or directory: skipped";
    case CommentStatus::kHostFailed:
      if (outcome.Errno == ENOTSUP || outcome.Errno == EOPNOTSUPP) {
        return "its file system keeps no user attributes: skipped";
      }
      return DosErrorWords(DosErrorForErrno(outcome.Errno, direction)) + ": skipped";
    case CommentStatus::kDone:
      break;
  }
  return {};
}

// Reports a file named that is none to act on; true when it was reported.
bool ReportedUnusable(const FileDescription& desc, Io& io) {
  if (desc.Refused) {
    Report(desc.Arg, "a description file takes no description", io);
  } else if (!desc.Exists) {
    Report(desc.Arg, "no such file", io);
  }
  return desc.Refused || !desc.Exists;
}

// Reads the comment of the file `desc` names, for import and comparison:
// false when it has none to read, reported unless it is a link or a special
// file of a whole directory, which is passed over.
bool ReadCommentOf(const FileDescription& desc, const Request& request,
                   std::optional<std::string>& comment, Io& io) {
  const CommentOutcome read = io.F.Dos.ReadComment(desc.File, comment);
  if (read.Done()) return true;
  if (!request.WholeDirectory || !CarriesNoComment(read)) {
    Report(desc.Arg, WhyNoComment(read, IoDirection::kReading), io);
  }
  return false;
}

int Export(const Request& request, Io& io) {
  for (const FileDescription& desc : ReadFileDescriptions(request.Files, io.F)) {
    if (ReportedUnusable(desc, io)) continue;
    if (!desc.Text || desc.Text->empty()) {
      if (!request.WholeDirectory) Report(desc.Arg, "has no description: nothing exported", io);
      continue;
    }
    if (!desc.Lossless) {
      Report(desc.Arg,
             "its description holds bytes that are no text in the description file's "
             "encoding: not exported",
             io);
      continue;
    }
    const CommentOutcome written = io.F.Dos.WriteComment(desc.File, *desc.Text);
    if (written.Done() || (request.WholeDirectory && CarriesNoComment(written))) continue;
    Report(desc.Arg, WhyNoComment(written, IoDirection::kWriting), io);
  }
  return io.FileReported ? kNotAllDone : 0;
}

// Why the comment `text` cannot become a description, whatever the
// description file's encoding; nothing when it can.
std::optional<std::string_view> WhyNoDescription(std::string_view text) {
  if (!DecodeText(text, Encoding::kUtf8).Lossless) return "the comment is not UTF-8 text";
  // A multi-line comment would end the record's line; a Ctrl-D would start
  // another program's data.
  if (BreaksRecordLine(text) || text.find(kCtrlD) != std::string_view::npos) {
    return "the comment holds a line break or a control character that no line of "
           "DESCRIPT.ION can hold";
  }
  return std::nullopt;
}

int Import(const Request& request, Io& io) {
  std::vector<DescriptionImport> imports;
  for (const FileDescription& desc : ReadFileDescriptions(request.Files, io.F)) {
    if (ReportedUnusable(desc, io)) continue;
    std::optional<std::string> comment;
    if (!ReadCommentOf(desc, request, comment, io)) continue;
    if (!comment || comment->empty()) {
      if (!request.WholeDirectory) Report(desc.Arg, "has no comment: nothing imported", io);
      continue;
    }
    if (const std::optional<std::string_view> why = WhyNoDescription(*comment)) {
      Report(desc.Arg, std::string(*why) + ": not imported", io);
      continue;
    }
    imports.push_back(DescriptionImport{desc.Arg, *comment, request.Force});
  }
  const ImportOutcome outcome = ImportDescriptions(imports, io.F, io.Out);
  const int exitCode = io.FileReported || outcome.Problems > 0 ? kNotAllDone : 0;
  // A notice, not a failure: the file keeps what a person wrote.
  if (outcome.KeptOwn > 0) {
    io.Out.Report("NOTIX: " + std::to_string(outcome.KeptOwn) +
                  (outcome.KeptOwn == 1 ? " file keeps its own description"
                                        : " files keep their own descriptions") +
                  " (--xattr-import --force replaces them)");
  }
  return exitCode;
}

int Diff(const Request& request, Io& io) {
  bool differ = false;
  for (const FileDescription& desc : ReadFileDescriptions(request.Files, io.F)) {
    if (ReportedUnusable(desc, io)) continue;
    std::optional<std::string> comment;
    if (!ReadCommentOf(desc, request, comment, io)) continue;
    const std::string text = desc.Text.value_or("");
    if (desc.Lossless && text == comment.value_or("")) continue;
    differ = true;
    io.Out.Line(Escaped(desc.Arg, io.F) + "\t" + Shown(text, io.F) + "\t" +
                Shown(comment.value_or(""), io.F));
  }
  return io.FileReported ? kNotCompared : differ ? kDiffer : 0;
}

// The command's arguments; nothing when they are malformed.
std::optional<Request> ReadRequest(std::string_view command, const std::vector<std::string>& args) {
  Request request;
  auto file = args.begin();
  if (file != args.end() && *file == kForce) {
    if (command != kImport) return std::nullopt;
    request.Force = true;
    ++file;
  }
  request.Files.assign(file, args.end());
  request.WholeDirectory = request.Files.empty();
  return request;
}

// The host names of every entry of the current directory but the
// description file. One that cannot be read is reported, and has none.
std::vector<std::string> DirectoryEntries(Io& io) {
  std::vector<std::string> names;
  // Any name in the directory does: only its directory is asked for.
  const HeldFile anchor = io.F.Dos.LocateHostFile(kDescFileName);
  if (const int err = io.F.Dos.NamesBeside(anchor, names)) {
    Report(".",
           "its entries cannot be read: " +
               DosErrorWords(DosErrorForErrno(err, IoDirection::kReading)),
           io);
    return {};
  }
  std::erase_if(names, NamesDescFile);
  return names;
}

}  // namespace

bool IsCommentAttributeCommand(std::string_view command) {
  return command == kExport || command == kImport || command == kDiff;
}

int RunCommentAttributeCommand(std::string_view command, const std::vector<std::string>& args,
                               DescribeFacilities& f, ScriptOutput& out) {
  std::optional<Request> request = ReadRequest(command, args);
  if (!request) {
    out.Report("NOTIX: " + std::string(kUsage));
    return kMalformed;
  }
  Io io{f, out};
  if (request->WholeDirectory) request->Files = DirectoryEntries(io);
  if (command == kExport) return Export(*request, io);
  if (command == kImport) return Import(*request, io);
  return Diff(*request, io);
}

}  // namespace notix
