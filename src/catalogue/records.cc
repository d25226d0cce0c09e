/*
 * Stores rows and records as heap references in a 1-based table, and reads a row's description out
 * of its line. Append is the one way into both tables and ends the run at MaxEntries; the
 * EntryTable and DescTable adders build a record, then call it. DescriptionOf and SetDescription
 * share DescriptionStart, so reading and replacing cut the line at the same byte.
 */
#include "catalogue/records.h"

#include <algorithm>
#include <cassert>

#include "catalogue/text.h"
#include "codepage/lower_case.h"
#include "ending/run_ending.h"

namespace notix {

template <typename Record>
Record& RecordTable<Record>::Append(Record record) {
  return Append(std::make_unique<Record>(std::move(record)));
}

template <typename Record>
Record& RecordTable<Record>::Append(std::unique_ptr<Record> record) {
  // Checked before storing, so a 1025th record goes to EndRun and never into refs_.
  if (Count() >= MaxEntries) EndRun(EndCode::kTooMany);
  refs_.push_back(std::move(record));
  return *refs_.back();
}

namespace {

// Where the description starts in a row's Line: after the listing's 39
// columns, whose last is a blank. Counted to the blank and past it, so that
// a description that starts with a joining character keeps it.
std::size_t DescriptionStart(std::string_view line) {
  // kDescColumn - 2 is 38: take the bytes of columns 1-38, then +1 steps past the blank of column
  // 39. The min keeps a line shorter than 39 columns from giving a start past its end.
  const std::size_t blank = BytesWithinColumns(line, static_cast<int>(kDescColumn - 2));
  return std::min(blank + 1, line.size());
}

}  // namespace

std::string_view DescriptionOf(const ListEntry& row) {
  return std::string_view(row.Line).substr(DescriptionStart(row.Line));
}

void SetDescription(ListEntry& row, std::string_view desc) {
  row.Line.replace(DescriptionStart(row.Line), std::string::npos, desc);
}

ListEntry& EntryTable::Add(ListEntry row) {
  return Add(std::make_unique<ListEntry>(std::move(row)));
}

ListEntry& EntryTable::Add(std::unique_ptr<ListEntry> row) {
  row->Changed = false;
  return Append(std::move(row));
}

ListEntry& EntryTable::Add(std::string_view line, RowKind kind, std::string hostName) {
  ListEntry row;
  row.Line = std::string(line);
  row.IsDir = kind == RowKind::kDirectory;
  row.Name = Cut(line, kNameMax);
  while (!row.Name.empty() && static_cast<unsigned char>(row.Name.back()) <= ' ') {
    row.Name.pop_back();
  }
  // Columns 13, 22 and 32: the fields follow the 12 name columns.
  row.Fields = ListingFields{.Size = SubText(line, kNameMax + 1, 9),
                             .Date = SubText(line, kNameMax + 10, 10),
                             .Time = SubText(line, kNameMax + 20, 7)};
  row.HostName = std::move(hostName);
  row.Key = DescKey{KeyRule::kDosName, LowerCaseMap(row.Name)};
  return Add(std::move(row));
}

DescRecord& DescTable::AddAt(int pos, std::string name, std::string desc, bool listable) {
  if (pos > MaxEntries) EndRun(EndCode::kTooMany);
  assert(pos == Count() + 1);
  DescRecord record;
  record.Name = Cut(name, kNameMax);
  record.Desc = std::move(desc);
  record.Listable = listable;
  return Append(std::move(record));
}

template class RecordTable<ListEntry>;
template class RecordTable<DescRecord>;

}  // namespace notix
