#include "catalogue/records.h"

#include <cassert>

#include "catalogue/text.h"
#include "ending/run_ending.h"

namespace notix {

template <typename Record>
Record& RecordTable<Record>::Append(Record record) {
  if (Count() >= MaxEntries) EndRun(EndCode::kTooMany);
  refs_.push_back(std::make_unique<Record>(std::move(record)));
  return *refs_.back();
}

namespace {

// Where the description starts in a row's Line: after the listing's 39
// columns.
std::size_t DescriptionStart(std::string_view line) {
  return BytesWithinColumns(line, static_cast<int>(kDescColumn - 1));
}

}  // namespace

std::string_view DescriptionOf(const ListEntry& row) {
  return std::string_view(row.Line).substr(DescriptionStart(row.Line));
}

void SetDescription(ListEntry& row, std::string_view desc) {
  row.Line.replace(DescriptionStart(row.Line), std::string::npos, desc);
}

ListEntry& EntryTable::Add(std::string_view line, RowKind kind, std::string hostName) {
  ListEntry row;
  row.Line = line;
  row.IsDir = kind == RowKind::kDirectory;
  row.HostName = std::move(hostName);
  return Append(std::move(row));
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
