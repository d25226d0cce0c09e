#include "catalogue/records.h"

#include <cassert>

#include "catalogue/text.h"
#include "codepage/lower_case.h"
#include "ending/run_ending.h"

namespace notix {

template <typename Record>
Record& RecordTable<Record>::Append(Record record) {
  if (Count() >= MaxEntries) EndRun(EndCode::kTooMany);
  refs_.push_back(std::make_unique<Record>(std::move(record)));
  return *refs_.back();
}

ListEntry& EntryTable::Add(ListEntry row) {
  row.Line = Cut(row.Line, kLineMax);
  row.Changed = false;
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
  record.Desc = Cut(desc, kDescMax);
  record.Listable = listable;
  return Append(std::move(record));
}

template class RecordTable<ListEntry>;
template class RecordTable<DescRecord>;

}  // namespace notix
