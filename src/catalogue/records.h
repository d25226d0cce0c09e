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

namespace notix {

inline constexpr int MaxEntries = 1024;
inline constexpr std::size_t kNameMax = 12;     // DescRecord::Name
inline constexpr std::size_t kDescMax = 40;     // the columns typed into a description
inline constexpr std::size_t kDescColumn = 40;  // where a row's description starts

struct ListEntry {
  // The listing line (columns 1-39), then the whole description from column
  // 40, however long: the list shows as much of it as its field holds.
  std::string Line;
  bool IsDir = false;
  bool Changed = false;
  std::string HostName;   // the row's name as the host spells it, byte for byte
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
  // The name as written is one a row could have: at most 12 columns, not
  // in quotes. Any other record (a long or quoted name another program
  // wrote) belongs to no row.
  bool Listable = true;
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

 private:
  std::vector<std::unique_ptr<Record>> refs_;
};

// Whether a row lists a directory (its IsDir).
enum class RowKind { kFile, kDirectory };

class EntryTable : public RecordTable<ListEntry> {
 public:
  // Adds a row that is not Changed.
  ListEntry& Add(std::string_view line, RowKind kind, std::string hostName = {});
};

class DescTable : public RecordTable<DescRecord> {
 public:
  // Creates a record at 1-based `pos`, which must be Count() + 1; a position
  // above 1024 ends the run with code 199 and stores nothing.
  DescRecord& AddAt(int pos, std::string name, std::string desc, bool listable = true);
};

}  // namespace notix
