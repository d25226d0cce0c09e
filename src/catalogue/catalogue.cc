#include "catalogue/catalogue.h"

#include <algorithm>

#include "catalogue/listing_line.h"
#include "catalogue/match_name.h"
#include "catalogue/text.h"
#include "codepage/case_folding.h"
#include "codepage/utf8.h"
#include "dos/host_errors.h"

namespace notix {
namespace {

constexpr uint8_t kFindMask = kAttrDirectory | kAttrArchive;
constexpr std::size_t kKeyWidth = 12;

// The include list reaches the catalogue as code page 437 text (from the
// command line); the catalogue's text is UTF-8.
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

// Whether the 12 name columns of `text` are printable ASCII, each its own
// key: the names of almost every row.
bool PlainAsciiName(std::string_view text) {
  return text.size() >= kKeyWidth && std::all_of(text.begin(), text.begin() + kKeyWidth,
                                                 [](char c) { return c >= ' ' && c < 0x7F; });
}

// What DOS-shaped rows of one kind sort by: their 12 name columns, each
// character by its NameKey code; a plain name's are its own bytes.
std::u32string SortKeyOf(std::string_view line) {
  if (PlainAsciiName(line)) return std::u32string(line.begin(), line.begin() + kKeyWidth);
  return NameKey(line);
}

// An item of the include list, ready for either kind of name.
struct Item {
  explicit Item(std::string text)
      : Text(std::move(text)), Parts(Text), FoldedParts(FoldedText(Text)) {}
  std::string Text;
  MatchParts Parts;
  MatchParts FoldedParts;  // for names folded alike
};

// Whether `item` matches the name `name` of the kind `longName` says;
// `parts` is the name split as DOS splits it, for a DOS-shaped name.
bool ItemMatches(const Item& item, std::string_view name, bool longName, const MatchParts& parts) {
  return longName ? MatchLongName(name, item.Text) : PartsMatch(parts, item.Parts);
}

// The description file is never a row, in any spelling, whatever its
// attributes say.
bool IsDescFileName(std::string_view name) { return CompareFolded(name, "descript.ion") == 0; }

// A name the search decoded with stand-ins for bytes that are no UTF-8.
bool HasStandIns(const FindRecord& entry) {
  return entry.Name.find(kStandIn) != std::string::npos &&
         !DecodeText(entry.HostName, Encoding::kUtf8).Lossless;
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
    for (const std::string& item : items) items_.emplace_back(item);
    FindState state;
    FindRecord entry;
    DosError err = dos_.FindFirst(scanPath, kFindMask, MayMatch(), state, entry);
    if (err == DosError::kNoMoreFiles) return DosError::kNone;
    if (err != DosError::kNone) return err;
    for (; err == DosError::kNone; err = dos_.FindNext(state, entry)) {
      const bool longName = !IsDosShaped(entry.Name, entry.CaseTwin);
      const MatchParts parts(longName ? std::string_view() : entry.Name);
      const auto first = std::find_if(items_.begin(), items_.end(), [&](const Item& item) {
        return ItemMatches(item, entry.Name, longName, parts);
      });
      if (first == items_.end()) continue;
      found_.push_back(Found{.Row = std::make_unique<ListEntry>(RowOf(entry, longName)),
                             .FirstItem = static_cast<std::size_t>(first - items_.begin())});
      // Once more entries than rows match, the rows overflow whatever the
      // rest: no entry after them needs looking at.
      if (found_.size() > static_cast<std::size_t>(MaxEntries)) break;
    }
    for (std::size_t item = 0; item < items_.size(); ++item) AddRowsOf(item);
    return DosError::kNone;
  }

 private:
  // An entry the search returned: its row, and the first item that
  // matches it, under which it is listed.
  struct Found {
    std::unique_ptr<ListEntry> Row;
    std::size_t FirstItem;
  };

  // Whether any item may match a name, asked before the search has said
  // whether the name has a case twin: by either rule, whatever its kind,
  // and the DOS rule on the name and the item folded, so that names
  // differing only in case get one answer (folding keeps every match
  // LowerCaseMap makes).
  NameFilter MayMatch() const {
    return [this](std::string_view name) {
      if (IsDescFileName(name)) return false;
      const MatchParts folded(FoldedText(name));
      return std::any_of(items_.begin(), items_.end(), [&](const Item& item) {
        return MatchLongName(name, item.Text) || PartsMatch(folded, item.FoldedParts);
      });
    };
  }

  ListEntry RowOf(const FindRecord& entry, bool longName) {
    ListEntry row;
    row.IsDir = IsPlainDirectory(entry.Attr);
    row.Name = ShownName(entry.Name, row.IsDir, longName);
    row.Fields = FormatListingFields(entry, dos_, settings_);
    row.Line = ListingLine(NameColumns(row.Name), row.Fields);
    row.HostName = entry.HostName;
    row.LongName = longName;
    row.Key = HasStandIns(entry) ? DescKey{} : KeyForName(entry.Name, entry.CaseTwin);
    return row;
  }

  // An entry several items match is listed once, under the first.
  void AddRowsOf(std::size_t item) {
    for (Found& entry : found_) {
      if (entry.FirstItem == item) rows_.Add(std::move(entry.Row));
    }
  }

  Dos& dos_;
  DateTimeSettings& settings_;
  EntryTable& rows_;
  std::vector<Item> items_;
  std::vector<Found> found_;
};

// Whether the long row `x` comes before the long row `y`: by the whole name,
// and names that show alike (stand-ins for different bytes) by their bytes.
bool LongRowLess(const ListEntry& x, const ListEntry& y) {
  if (const int order = CompareNames(x.Name, y.Name)) return order < 0;
  return x.HostName < y.HostName;
}

using RowRefs = std::vector<std::unique_ptr<ListEntry>>;

// Sorts DOS-shaped rows of one kind (directories or files) by their
// lines' keys, each made once: the sort compares each row many times.
void SortByKeys(RowRefs::iterator first, RowRefs::iterator last) {
  std::vector<std::pair<std::u32string, std::unique_ptr<ListEntry>>> keyed;
  keyed.reserve(static_cast<std::size_t>(last - first));
  for (auto row = first; row != last; ++row) {
    keyed.emplace_back(SortKeyOf((*row)->Line), std::move(*row));
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  for (auto& [key, row] : keyed) *first++ = std::move(row);
}

// The rows of one group (directories or files) in order, appended to `out`.
void AppendSorted(RowRefs group, RowRefs& out) {
  const auto firstLong = std::stable_partition(group.begin(), group.end(),
                                               [](const auto& row) { return !row->LongName; });
  SortByKeys(group.begin(), firstLong);
  const auto longLess = [](const auto& x, const auto& y) { return LongRowLess(*x, *y); };
  std::sort(firstLong, group.end(), longLess);
  // The merge compares only the front row of each run; a long name that
  // compares equal goes after the DOS-shaped one.
  auto dos = group.begin();
  auto lng = firstLong;
  while (dos != firstLong || lng != group.end()) {
    const bool takeLong =
        dos == firstLong || (lng != group.end() && CompareNames((*lng)->Name, (*dos)->Name) < 0);
    out.push_back(std::move(takeLong ? *lng++ : *dos++));
  }
}

// A row whose name the description file's encoding cannot hold, or that a
// record cannot hold at all, could get no record of its own: the
// description typed would be lost.
void KeepUnnamableRowsAsTheyAre(EntryTable& rows, Encoding fileEncoding, Encoding hostEncoding) {
  for (int i = 1; i <= rows.Count(); ++i) {
    if (!NewRecordName(rows[i], fileEncoding, hostEncoding)) rows[i].Editable = false;
  }
}

// Each record goes to the row of its file: found through the index, so that
// matching every record costs no more than reading them. A further record
// of the same file shows after the first; the row is then not edited, as
// its text would go into the first record and repeat the others.
void AttachDescriptions(const DescTable& descs, EntryTable& rows) {
  const RowIndex index(rows);
  std::vector<bool> described(static_cast<std::size_t>(rows.Count()), false);
  for (int pos = 1; pos <= descs.Count(); ++pos) {
    const DescRecord& record = descs[pos];
    // A name shown with stand-ins is no name a file has.
    if (!record.Lossless && record.WrittenName.find(kStandIn) != std::string::npos) continue;
    if (std::optional<int> found = index.Find(record.WrittenName, record.Quoted)) {
      ListEntry& row = rows[*found];
      SetDescription(row, std::string(DescriptionOf(row)) + record.Desc);
      const std::size_t slot = static_cast<std::size_t>(*found - 1);
      if (!record.Lossless || !record.Whole || described[slot]) row.Editable = false;
      described[slot] = true;
    }
  }
  for (int i = 1; i <= rows.Count(); ++i) rows[i].StartDesc = DescriptionOf(rows[i]);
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

void SortRows(EntryTable& rows) {
  RowRefs dirs;
  RowRefs files;
  for (auto& row : rows.References()) (row->IsDir ? dirs : files).push_back(std::move(row));
  RowRefs sorted;
  sorted.reserve(dirs.size() + files.size());
  AppendSorted(std::move(dirs), sorted);
  AppendSorted(std::move(files), sorted);
  rows.References() = std::move(sorted);
}

RowIndex::RowIndex(const EntryTable& rows) {
  for (int i = 1; i <= rows.Count(); ++i) {
    if (rows[i].Key.Rule != KeyRule::kNone) rows_.emplace(rows[i].Key, i);
  }
}

std::optional<int> RowIndex::Find(std::string_view written, bool quoted) const {
  for (KeyRule rule : kRecordRules) {
    const std::optional<DescKey> key = RecordKey(written, quoted, rule);
    if (!key) continue;
    if (const auto found = rows_.find(*key); found != rows_.end()) return found->second;
  }
  return std::nullopt;
}

HeldFile BuildCatalogue(Dos& dos, const std::string& scanPath, const std::string& patternList,
                        const std::string& descFilePath, DateTimeSettings& settings,
                        Catalogue& catalogue) {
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
  catalogue.HiddenCount = dos.HeldEntriesHidden();
  if (catalogue.Rows.Count() == 0) EndRun(EndCode::kNoFiles);
  SortRows(catalogue.Rows);
  HeldFile descFile = dos.LocateFile(descFilePath);
  catalogue.DescEncoding =
      ReadDescFile(dos, descFile, catalogue.Descs, catalogue.ChoiceOfEncoding,
                   catalogue.ListingOnly ? AttributeUse::kKeep : AttributeUse::kHideAgain);
  AttachDescriptions(catalogue.Descs, catalogue.Rows);
  KeepUnnamableRowsAsTheyAre(catalogue.Rows, catalogue.DescEncoding,
                             HostNameEncoding(catalogue.ChoiceOfEncoding));
  return descFile;
}

}  // namespace notix
