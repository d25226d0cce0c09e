#pragma once
// The two tables the whole program works on: the rows of the list and the
// records of the description file. Both hold at most MaxEntries references;
// rows and records live until the program ends and are only ever added.
// Their text is UTF-8; its limits count screen columns (catalogue/text.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/name_rules.h"

namespace notix {

inline constexpr int MaxEntries = 1024;
inline constexpr std::size_t kNameMax = 12;     // DescRecord::Name
inline constexpr std::size_t kDescMax = 40;     // the columns typed into a description
inline constexpr std::size_t kDescColumn = 40;  // where a row's description starts

// The columns of a listing line between the name and the description, each
// right-aligned in its width: the same at any width of the list.
struct ListingFields {
  std::string Size;  // 9 columns: the size, or "<DIR>    "
  std::string Date;  // 10 columns
  std::string Time;  // 7 columns; a blank follows it
};

struct ListEntry {
  // The row as the 80-column list shows it, but whole: the listing line
  // (columns 1-39, a long name cut in its 12 columns), then the whole
  // description from column 40, however long. A list of another width lays
  // the row out from Name, Fields and the description (list/row_layout.h).
  std::string Line;
  bool IsDir = false;
  bool Changed = false;
  // The whole name as the list shows it (a DOS-shaped file's in lower case).
  std::string Name;
  ListingFields Fields;
  std::string HostName;   // the row's name as the host spells it, byte for byte
  bool LongName = false;  // not DOS-shaped (name_rules.h)
  DescKey Key;            // which records are the row's
  std::string StartDesc;  // the description the row had when the list began
  // False when editing the row would lose what the file has: its
  // description shows stand-ins for bytes that are no characters in the
  // file's encoding, runs past what is read of a line, or joins the texts
  // of several records of the file; or a new record could not name the
  // file in that encoding.
  bool Editable = true;
};

// The row's description: its Line from column 40 on, whole.
std::string_view DescriptionOf(const ListEntry& row);
// Gives the row the description `desc`, whole.
void SetDescription(ListEntry& row, std::string_view desc);

struct DescRecord {
  std::string Name;  // lower case, at most 12 columns, no blank; may be empty
  // The description's own text, before another program's data; may be empty.
  std::string Desc;
  // The name as written is one a DOS program could have: at most 12
  // columns, not in quotes.
  bool Listable = true;
  // The whole name as written, without the double quotes other programs
  // put around long names; whether it had them.
  std::string WrittenName;
  bool Quoted = false;
  // Every character of the line came through its decoding; otherwise the
  // description shows stand-ins.
  bool Lossless = true;
  // The line was read whole: its text (without another program's data)
  // holds at most kLineTextMax characters (catalogue/desc_lines.h).
  bool Whole = true;
};

// A 1-based table of references to heap records, at most MaxEntries of them.
template <typename Record>
class RecordTable {
 public:
  RecordTable() { refs_.reserve(MaxEntries); }

  int Count() const { return static_cast<int>(refs_.size()); }
  Record& operator[](int pos) { return *refs_[pos - 1]; }
  const Record& operator[](int pos) const { return *refs_[pos - 1]; }

  // The references themselves, for reordering (the sort moves references only).
  std::vector<std::unique_ptr<Record>>& References() { return refs_; }

 protected:
  // Stores a new record at the next position; a 1025th ends the run (code 199).
  Record& Append(Record record);
  Record& Append(std::unique_ptr<Record> record);

 private:
  std::vector<std::unique_ptr<Record>> refs_;
};

// Whether a row lists a directory (its IsDir).
enum class RowKind { kFile, kDirectory };

class EntryTable : public RecordTable<ListEntry> {
 public:
  // Adds `row`, not Changed.
  ListEntry& Add(ListEntry row);
  ListEntry& Add(std::unique_ptr<ListEntry> row);
  // Adds a row of a DOS-shaped name, which its line's name columns show.
  ListEntry& Add(std::string_view line, RowKind kind, std::string hostName = {});
};

class DescTable : public RecordTable<DescRecord> {
 public:
  // Creates a record at 1-based `pos`, which must be Count() + 1; a position
  // above 1024 ends the run with code 199 and stores nothing.
  DescRecord& AddAt(int pos, std::string name, std::string desc, bool listable = true);
};

}  // namespace notix
