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

ListEntry& EntryTable::Add(std::string_view line, bool isDir, std::string hostName) {
  ListEntry entry;
  entry.Line = Cut(line, kLineMax);
  entry.IsDir = isDir;
  entry.HostName = std::move(hostName);
  return Append(std::move(entry));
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
