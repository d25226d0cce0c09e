#include "catalogue/catalogue.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "catalogue/listing_line.h"
#include "catalogue/match_name.h"
#include "catalogue/text.h"
#include "codepage/lower_case.h"
#include "dos/host_errors.h"

namespace notix {
namespace {

constexpr uint8_t kFindMask = kAttrDirectory | kAttrArchive;
constexpr std::size_t kKeyWidth = 12;

// Compares the 12 name columns of two texts by unsigned character code.
int CompareKeys(std::string_view a, std::string_view b) {
  std::string ka = PadRight(Cut(a, kKeyWidth), kKeyWidth);
  std::string kb = PadRight(Cut(b, kKeyWidth), kKeyWidth);
  return std::memcmp(ka.data(), kb.data(), kKeyWidth);
}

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
    const NameFilter matchesAnItem = [this](std::string_view name) {
      return AnyPartsMatch(MatchParts(name), patterns_);
    };
    FindState state;
    FindRecord entry;
    DosError err = dos_.FindFirst(scanPath, kFindMask, matchesAnItem, state, entry);
    if (err == DosError::kNoMoreFiles) return DosError::kNone;
    if (err != DosError::kNone) return err;
    for (; err == DosError::kNone; err = dos_.FindNext(state, entry)) {
      found_.push_back(
          Found{.Name = MatchParts(entry.Name),
                .Line = FormatListLine(entry, dos_, settings_),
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
void AttachDescriptions(const DescTable& descs, EntryTable& rows) {
  for (int pos = 1; pos <= descs.Count(); ++pos) {
    if (!descs[pos].Listable) continue;
    if (std::optional<int> found = FindRow(rows, descs[pos].Name)) {
      ListEntry& row = rows[*found];
      row.Line = Cut(row.Line + descs[pos].Desc, kLineMax);
      if (!descs[pos].Lossless || !descs[pos].Whole) row.Editable = false;
    }
  }
  for (int i = 1; i <= rows.Count(); ++i) {
    rows[i].StartDesc = SubText(rows[i].Line, kDescColumn, kDescMax);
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
  std::string key = PadRight(Cut(name, kKeyWidth), kKeyWidth);
  int count = rows.Count();
  int lo = 1;
  while (lo <= count && rows[lo].IsDir) ++lo;
  int hi = count;
  if (lo <= hi) {
    do {
      int mid = (lo + hi) / 2;
      if (CompareKeys(rows[mid].Line, key) < 0) {
        lo = mid;
      } else {
        hi = mid;
      }
    } while (hi - lo >= 2);
    if (CompareKeys(rows[lo].Line, key) == 0) return lo;
    if (CompareKeys(rows[hi].Line, key) == 0) return hi;
  }
  // Directory rows show their names as DOS spells them: compare in lower case.
  for (int i = 1; i <= count; ++i) {
    if (CompareKeys(LowerCaseMap(Cut(rows[i].Line, kKeyWidth)), key) == 0) return i;
    if (!rows[i].IsDir) break;
  }
  return std::nullopt;
}

void BuildCatalogue(Dos& dos, const std::string& scanPath, const std::string& patternList,
                    const HeldFile& descFile, DateTimeSettings& settings, Catalogue& catalogue) {
  Scanner scanner(dos, settings, catalogue.Rows);
  const std::vector<std::string> items = SplitPatternList(patternList);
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
}

}  // namespace notix
