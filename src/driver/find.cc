#include "driver/find.h"

#include <memory>

#include "catalogue/desc_file.h"
#include "catalogue/desc_lines.h"
#include "catalogue/desc_merge.h"
#include "codepage/case_folding.h"
#include "codepage/escape.h"
#include "codepage/text_pattern_posix.h"
#include "dos/host_names.h"
#include "dos/tree_walk_posix.h"
#include "driver/script_text.h"
#include "driver/termination.h"
#include "ending/run_ending.h"

namespace notix {
namespace {

constexpr int kFound = 0;
constexpr int kNothingFound = 1;
constexpr int kTrouble = 2;
constexpr std::string_view kUsage = "usage: notix --find [-r] [--regex] [--] TEXT [DIR...]";
// Output is written in blocks of about this size: a search may print a
// great many lines.
constexpr std::size_t kOutputBlock = 64 * 1024;

struct FindRequest {
  std::string Text;               // in the locale's encoding
  std::vector<std::string> Dirs;  // none: the working directory
  bool Recursive = false;
  bool Regex = false;
};

// The request of `args` (after "--find"): options anywhere before "--",
// the first other argument the text, the rest directories. Nothing, with
// what is wrong in `wrong`, for a malformed one.
std::optional<FindRequest> ReadRequest(const std::vector<std::string>& args, std::string& wrong) {
  FindRequest request;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-r" || arg == "--recursive") {
      request.Recursive = true;
    } else if (arg == "--regex") {
      request.Regex = true;
    } else {
      wrong = arg + " is no option of --find";
      return std::nullopt;
    }
  }
  if (operands.empty()) {
    wrong = "no text to find";
    return std::nullopt;
  }
  request.Text = operands.front();
  request.Dirs.assign(operands.begin() + 1, operands.end());
  return request;
}

// Whether a description holds what is searched for: the text, or a match
// of the pattern, but for case.
class DescMatcher {
 public:
  // Nothing, with the reason in `wrong`, for a pattern that is no valid
  // regular expression.
  static std::unique_ptr<DescMatcher> Make(const FindRequest& request, Encoding hostEncoding,
                                           std::string& wrong) {
    const std::string text = DecodeText(request.Text, hostEncoding).Text;
    auto matcher = std::unique_ptr<DescMatcher>(new DescMatcher(FoldedText(text)));
    if (request.Regex) {
      matcher->pattern_ = TextPattern::Compile(text, wrong);
      if (!matcher->pattern_) return nullptr;
    }
    return matcher;
  }

  // `desc`: UTF-8 text.
  bool Matches(std::string_view desc) const {
    return pattern_ ? pattern_->FoundIn(desc) : HoldsFolded(desc, folded_);
  }

 private:
  explicit DescMatcher(std::string folded) : folded_(std::move(folded)) {}

  std::string folded_;
  std::unique_ptr<TextPattern> pattern_;
};

// "a/b" from "a" and "b", with one "/" between them however `dir` ends.
std::string Joined(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (name.empty()) return std::string(dir);
  if (dir.back() == '/') return std::string(dir) + std::string(name);
  return std::string(dir) + "/" + std::string(name);
}

// One search through the directories of a request.
class Search {
 public:
  Search(FindFacilities& f, const DescMatcher& matcher, bool recursive)
      : f_(f), matcher_(matcher), recursive_(recursive) {}

  // Searches `dir`; `shown` is how the paths below it begin (empty for the
  // working directory when no directory was given, as grep shows it).
  void Walk(const std::string& dir, const std::string& shown) {
    const DescFileVisitor visitor{
        .DescFile = [&](std::string_view sub,
                        std::string_view bytes) { SearchFile(Joined(shown, sub), bytes); },
        .Failure = [&](std::string_view path,
                       std::string_view words) { Report(ShownPath(shown, path), words); }};
    WalkDescFiles(dir, recursive_, visitor);
  }

  // Writes out what is still held.
  void Flush() {
    if (!pending_.empty()) f_.Out(pending_);
    pending_.clear();
  }

  int ExitCode() const { return failed_ ? kTrouble : found_ ? kFound : kNothingFound; }

 private:
  Encoding HostEncoding() const { return f_.Utf8 ? Encoding::kUtf8 : Encoding::kCp437; }

  // A path below the directory shown as `shown`, for a report: the
  // working directory itself is ".".
  static std::string ShownPath(const std::string& shown, std::string_view path) {
    const std::string joined = Joined(shown, path);
    return joined.empty() ? "." : joined;
  }

  // The records of one description file, of the directory shown as `dir`.
  void SearchFile(const std::string& dir, std::string_view bytes) {
    const Encoding encoding = EncodingOf(bytes, EncodingChoice{f_.ForcedEncoding, f_.Utf8});
    for (const LineSpan& line : SplitLines(bytes, encoding).Lines) {
      const std::string_view text = LineText(bytes, line);
      const std::optional<WrittenName> name = NameOf(text);
      if (!name) continue;
      const std::string_view desc = OwnText(text.substr(name->DescStart));
      if (!matcher_.Matches(DecodeText(desc, encoding).Text)) continue;
      found_ = true;
      Print(Joined(dir, InLocale(name->Name, encoding, HostEncoding())),
            InLocale(desc, encoding, HostEncoding()));
    }
  }

  void Print(const std::string& path, const std::string& desc) {
    pending_ += EscapeBytes(path, HostEncoding());
    pending_ += '\t';
    pending_ += EscapeBytes(desc, HostEncoding());
    pending_ += '\n';
    if (pending_.size() >= kOutputBlock) Flush();
  }

  void Report(const std::string& path, std::string_view words) {
    failed_ = true;
    // What was found before the failure comes before its report.
    Flush();
    f_.Err("NOTIX: " + EscapeBytes(path, HostEncoding()) + ": " + std::string(words));
  }

  FindFacilities& f_;
  const DescMatcher& matcher_;
  bool recursive_;
  std::string pending_;
  bool found_ = false;
  bool failed_ = false;
};

int Find(const std::vector<std::string>& args, FindFacilities& f) {
  std::string wrong;
  const std::optional<FindRequest> request = ReadRequest(args, wrong);
  if (!request) {
    f.Err("NOTIX: " + EscapeBytes(wrong, Encoding::kUtf8) + "; " + std::string(kUsage));
    return kTrouble;
  }
  const std::unique_ptr<DescMatcher> matcher =
      DescMatcher::Make(*request, f.Utf8 ? Encoding::kUtf8 : Encoding::kCp437, wrong);
  if (!matcher) {
    f.Err("NOTIX: the regular expression: " + wrong);
    return kTrouble;
  }
  Search search(f, *matcher, request->Recursive);
  if (request->Dirs.empty()) search.Walk(".", "");
  for (const std::string& dir : request->Dirs) search.Walk(dir, dir);
  search.Flush();
  return search.ExitCode();
}

}  // namespace

bool IsFindCommand(const std::vector<std::string>& args) {
  return !args.empty() && args[0] == "--find";
}

int RunFindCommand(const std::vector<std::string>& args, FindFacilities& facilities) {
  try {
    return Find(args, facilities);
  } catch (const RunEnding& ending) {
    // Output that cannot be written, or a signal.
    if (ending.Code == EndCode::kSignal) return ending.Number();
    if (ending.Location) {
      facilities.Err(HostTextForDisplay(FailureReport(ending), facilities.Utf8));
    }
    return kTrouble;
  }
}

}  // namespace notix
