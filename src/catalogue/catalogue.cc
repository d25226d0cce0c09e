#include "catalogue/catalogue.h"

#include <algorithm>
#include <unordered_set>

#include "catalogue/listing_line.h"
#include "catalogue/match_name.h"
#include "catalogue/text.h"
#include "codepage/lower_case.h"
#include "codepage/utf8.h"
#include "dos/host_errors.h"

namespace notix {
namespace {

constexpr uint8_t kFindMask = kAttrDirectory | kAttrArchive;
constexpr std::size_t kKeyWidth = 12;

// DOS names and the include list reach the catalogue as code page 437
// text (from the directory search and the command line); the catalogue's
// text is UTF-8.
std::string TextOfDosText(std::string_view cp437) {
  return DecodeText(cp437, Encoding::kCp437).Text;
}

// The 12 name columns of a text as they sort: each character by its code
// page 437 code where the code page has it, so that DOS names keep the
// order of their codes, and any other after all of those by its code
// point; blanks fill the columns the name leaves.
std::u32string NameKey(std::string_view text) {
  constexpr char32_t kPastCodePage = 0x100;
  constexpr char32_t kPastUnicode = 0x110000;  // for a byte that is no valid UTF-8
  const std::string name = Cut(text, kKeyWidth);
  std::u32string key;
  for (std::string_view rest = name; !rest.empty();) {
    const Utf8Char c = DecodeUtf8(rest);
    const bool isChar = c.Status == Utf8Status::kChar;
    const char32_t cp = isChar ? c.CodePoint : kPastUnicode + static_cast<uint8_t>(rest.front());
    const std::optional<uint8_t> code = SingleByteOf(Encoding::kCp437, cp);
    key.push_back(code ? char32_t{*code} : kPastCodePage + cp);
    rest.remove_prefix(isChar ? c.Length : 1);
  }
  key.append(kKeyWidth - std::min(kKeyWidth, Columns(name)), U' ');
  return key;
}

int CompareKeys(std::string_view a, std::string_view b) { return NameKey(a).compare(NameKey(b)); }

// The directory is searched once for every item at once. The items decide
// by the name alone which entries are looked at any further, so that an
// entry no item matches costs nothing but the comparison of its name. The
// rows are then added item by item, each item's entries in the order the
// search gave them, just as if every item had searched the whole directory
// on its own; an entry several items match is listed once.
class Scanner {
 public:
  Scanner(Dos& dos, DateTimeSettings& settings, EntryTable& rows)
      : dos_(dos), settings_(settings), rows_(rows) {}

  // The find error of find first, or kNone (also when no entry matched).
  DosError Scan(const std::string& scanPath, const std::vector<std::string>& items) {
    for (const std::string& item : items) patterns_.emplace_back(item);
    const NameFilter matchesAnItem = [this](std::string_view dosName) {
      return AnyPartsMatch(MatchParts(TextOfDosText(dosName)), patterns_);
    };
    FindState state;
    FindRecord entry;
    DosError err = dos_.FindFirst(scanPath, kFindMask, matchesAnItem, state, entry);
    if (err == DosError::kNoMoreFiles) return DosError::kNone;
    if (err != DosError::kNone) return err;
    for (; err == DosError::kNone; err = dos_.FindNext(state, entry)) {
      FindRecord listed = entry;
      listed.Name = TextOfDosText(entry.Name);
      found_.push_back(
          Found{.Name = MatchParts(listed.Name),
                .Line = FormatListLine(listed, dos_, settings_),
                .Kind = IsPlainDirectory(entry.Attr) ? RowKind::kDirectory : RowKind::kFile,
                .HostName = entry.HostName});
      // Once more lines than rows may be told apart, the rows overflow
      // whatever the rest: no entry after them needs looking at.
      distinctLines_.insert(found_.back().Line);
      if (distinctLines_.size() > static_cast<std::size_t>(MaxEntries)) break;
    }
    for (const MatchParts& pattern : patterns_) AddRowsOf(pattern);
    return DosError::kNone;
  }

 private:
  // An entry the search returned: the name as matching takes it, and what
  // its row is made of.
  struct Found {
    MatchParts Name;
    std::string Line;
    RowKind Kind;
    std::string HostName;
  };

  void AddRowsOf(const MatchParts& pattern) {
    for (const Found& entry : found_) {
      if (!PartsMatch(entry.Name, pattern)) continue;
      if (!listed_.insert(entry.Line).second) continue;  // an entry several items match
      rows_.Add(entry.Line, entry.Kind, entry.HostName);
    }
  }

  Dos& dos_;
  DateTimeSettings& settings_;
  EntryTable& rows_;
  std::vector<MatchParts> patterns_;
  std::vector<Found> found_;
  std::unordered_set<std::string> distinctLines_;
  std::unordered_set<std::string> listed_;
};

void SortRows(EntryTable& rows) {
  auto& refs = rows.References();
  std::sort(refs.begin(), refs.end(), [](const auto& x, const auto& y) { return RowLess(*x, *y); });
}

// A record belongs to the row of its whole name: a long or quoted name
// another program wrote is no row's, even where its first 12 characters are.
// A further record of the same file shows after the first; the row is then
// not edited, as its text would go into the first record and repeat the
// others.
void AttachDescriptions(const DescTable& descs, EntryTable& rows) {
  std::vector<bool> described(static_cast<std::size_t>(rows.Count()) + 1, false);
  for (int pos = 1; pos <= descs.Count(); ++pos) {
    if (!descs[pos].Listable) continue;
    if (std::optional<int> found = FindRow(rows, descs[pos].Name)) {
      ListEntry& row = rows[*found];
      SetDescription(row, std::string(DescriptionOf(row)) + descs[pos].Desc);
      const bool several = described[static_cast<std::size_t>(*found)];
      if (!descs[pos].Lossless || !descs[pos].Whole || several) row.Editable = false;
      described[static_cast<std::size_t>(*found)] = true;
    }
  }
  for (int i = 1; i <= rows.Count(); ++i) rows[i].StartDesc = DescriptionOf(rows[i]);
}

// A row whose name the description file's encoding cannot hold could get
// no record of its own: the description typed would be lost.
void KeepUnnamableRowsAsTheyAre(EntryTable& rows, Encoding fileEncoding, Encoding hostEncoding) {
  for (int i = 1; i <= rows.Count(); ++i) {
    if (!NewRecordName(rows[i], fileEncoding, hostEncoding)) rows[i].Editable = false;
  }
}

}  // namespace

std::vector<std::string> SplitPatternList(std::string_view patternList) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  while (pos < patternList.size()) {
    std::size_t start = patternList.find_first_not_of(" +;", pos);
    if (start == std::string_view::npos) break;
    std::size_t end = patternList.find_first_of(" +;", start);
    if (end == std::string_view::npos) end = patternList.size();
    items.emplace_back(patternList.substr(start, end - start));
    pos = end;
  }
  return items;
}

bool RowLess(const ListEntry& x, const ListEntry& y) {
  if (x.IsDir != y.IsDir) return x.IsDir;
  return CompareKeys(x.Line, y.Line) < 0;
}

std::optional<int> FindRow(const EntryTable& rows, std::string_view name) {
  const std::u32string key = NameKey(name);
  const auto compare = [&key](const ListEntry& row) { return NameKey(row.Line).compare(key); };
  int count = rows.Count();
  int lo = 1;
  while (lo <= count && rows[lo].IsDir) ++lo;
  int hi = count;
  if (lo <= hi) {
    do {
      int mid = (lo + hi) / 2;
      if (compare(rows[mid]) < 0) {
        lo = mid;
      } else {
        hi = mid;
      }
    } while (hi - lo >= 2);
    if (compare(rows[lo]) == 0) return lo;
    if (compare(rows[hi]) == 0) return hi;
  }
  // Directory rows show their names as DOS spells them: compare in lower case.
  for (int i = 1; i <= count; ++i) {
    if (NameKey(LowerCaseMap(Cut(rows[i].Line, kKeyWidth))) == key) return i;
    if (!rows[i].IsDir) break;
  }
  return std::nullopt;
}

void BuildCatalogue(Dos& dos, const std::string& scanPath, const std::string& patternList,
                    const HeldFile& descFile, DateTimeSettings& settings, Catalogue& catalogue) {
  Scanner scanner(dos, settings, catalogue.Rows);
  const std::vector<std::string> items = SplitPatternList(TextOfDosText(patternList));
  const DosError err = items.empty() ? DosError::kNone : scanner.Scan(scanPath, items);
  if (err == DosError::kPathNotFound) EndRun(EndCode::kDirNotFound);
  if (err != DosError::kNone) {
    // Any other answer is a failure of the host (a directory that may not be
    // read answers 5): it carries its location, so that it is reported as
    // such and never taken for a malformed command line.
    FailureLocation where{"searching the directory", scanPath, DosErrorWords(err)};
    if (err == DosError::kFileNotFound) throw RunEnding(EndCode::kNoListWindow, std::move(where));
    throw RunEnding::HostFailure(err, std::move(where));
  }
  if (catalogue.Rows.Count() == 0) EndRun(EndCode::kNoFiles);
  SortRows(catalogue.Rows);
  catalogue.DescEncoding =
      ReadDescFile(dos, descFile, catalogue.Descs, catalogue.ChoiceOfEncoding,
                   catalogue.ListingOnly ? AttributeUse::kKeep : AttributeUse::kHideAgain);
  AttachDescriptions(catalogue.Descs, catalogue.Rows);
  KeepUnnamableRowsAsTheyAre(catalogue.Rows, catalogue.DescEncoding,
                             HostNameEncoding(catalogue.ChoiceOfEncoding));
}

}  // namespace notix
