#include "catalogue/catalogue.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "catalogue/listing_line.h"
#include "catalogue/match_name.h"
#include "catalogue/text.h"
#include "driver/end_run.h"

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

// The entry's name as the line shows it: up to the first blank, at most 12.
std::string NameForMatching(const std::string& line) {
  return Cut(line.substr(0, line.find(' ')), kKeyWidth);
}

bool SameEntry(const FindRecord& a, const FindRecord& b) {
  return a.name == b.name && a.attr == b.attr && a.size == b.size &&
         a.packedTimeDate == b.packedTimeDate;
}

// Every item scans the whole directory; an entry's line is made once and
// reused while the search hands back the same entry at the same place.
class Scanner {
 public:
  Scanner(Dos& dos, DateTimeSettings& settings, EntryTable& rows)
      : dos_(dos), settings_(settings), rows_(rows) {}

  // The find error of find first, or 0.
  int ScanItem(const std::string& scanPath, const std::string& item) {
    FindState state;
    FindRecord entry;
    int err = dos_.FindFirst(scanPath, kFindMask, state, entry);
    if (err != 0) return err;
    for (std::size_t ordinal = 0; err == 0; ++ordinal, err = dos_.FindNext(state, entry)) {
      const std::string& line = LineFor(ordinal, entry);
      if (!MatchName(NameForMatching(line), item)) continue;
      if (!listed_.insert(line).second) continue;  // an entry several items match
      rows_.Add(line, IsPlainDirectory(entry.attr),
                entry.hostName.empty() ? entry.name : entry.hostName);
    }
    return 0;
  }

 private:
  const std::string& LineFor(std::size_t ordinal, const FindRecord& entry) {
    if (ordinal >= seen_.size()) seen_.resize(ordinal + 1);
    auto& [record, line] = seen_[ordinal];
    if (line.empty() || !SameEntry(record, entry)) {
      record = entry;
      line = FormatListLine(entry, dos_, settings_);
    }
    return line;
  }

  Dos& dos_;
  DateTimeSettings& settings_;
  EntryTable& rows_;
  std::unordered_set<std::string> listed_;
  std::vector<std::pair<FindRecord, std::string>> seen_;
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
    if (std::optional<int> row = FindRow(rows, descs[pos].Name)) {
      ListEntry& entry = rows[*row];
      entry.Line = Cut(entry.Line + descs[pos].Desc, kLineMax);
      if (!descs[pos].Lossless) entry.Editable = false;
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
                    const std::string& descFilePath, DateTimeSettings& settings,
                    Catalogue& catalogue) {
  Scanner scanner(dos, settings, catalogue.entries);
  std::vector<std::string> items = SplitPatternList(patternList);
  for (std::size_t i = 0; i < items.size(); ++i) {
    int err = scanner.ScanItem(scanPath, items[i]);
    if (err == 0 || i > 0) continue;
    if (err == kDosPathNotFound || err == kDosNoMoreFiles) EndRun(err);
    // Any other answer is a failure of the host (a directory that may not be
    // read answers 5): it carries its location, so that it is reported as
    // such and never taken for a malformed command line.
    throw RunEnding(err, FailureLocation{"searching the directory", scanPath, DosCodeWords(err)});
  }
  if (catalogue.entries.Count() == 0) EndRun(kEndNoFiles);
  SortRows(catalogue.entries);
  catalogue.descEncoding = ReadDescFile(dos, descFilePath, catalogue.descs,
                                        catalogue.encodingChoice, catalogue.listingOnly);
  AttachDescriptions(catalogue.descs, catalogue.entries);
}

}  // namespace notix
