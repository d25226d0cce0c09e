// The description file reader on arbitrary bytes: every line is read with
// bounded memory and every record stays within its limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/desc_file.h"
#include "ending/run_ending.h"

namespace {

class BytesReader : public notix::ByteReader {
 public:
  BytesReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int Get() override { return pos_ < size_ ? data_[pos_++] : -1; }
  int Peek() override { return pos_ < size_ ? data_[pos_] : -1; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The records a reader finds in `bytes`: the texts of the non-empty lines.
// A byte-order mark counts only at the start of a file, and a removal may
// bring one there: it is left out wherever it stands.
std::vector<std::string> Records(std::string_view bytes, notix::Encoding encoding) {
  const notix::FileLines file = notix::SplitLines(bytes);
  std::vector<std::string> records;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const std::string_view text = notix::LineText(bytes, file, i, encoding);
    if (!text.empty()) records.emplace_back(text);
  }
  return records;
}

std::vector<std::string> WithoutMarks(std::vector<std::string> records, notix::Encoding encoding) {
  for (std::string& record : records) {
    while (encoding == notix::Encoding::kUtf8 && record.starts_with(notix::kByteOrderMark)) {
      record.erase(0, notix::kByteOrderMark.size());
    }
  }
  std::erase(records, std::string());
  return records;
}

// A merge changes exactly the first record of its file (or adds one at the
// end), a removal takes exactly that file's records, every other record is
// read as before, and merging once more changes nothing; in either encoding.
void CheckMerge(std::string_view bytes) {
  for (notix::Encoding encoding : {notix::Encoding::kCp437, notix::Encoding::kUtf8}) {
    const notix::DescKey key{true, "k.txt"};
    const std::vector<notix::DescChange> changes = {notix::DescChange{key, "K.txt", "new"}};
    try {
      if (notix::MergeDescriptions(bytes, {}, encoding)) std::abort();
      const std::vector<std::string> before = Records(bytes, encoding);
      std::vector<std::string> expected = before;
      std::vector<std::string> remaining;
      bool rewritten = false;
      for (std::string& record : expected) {
        if (!notix::RecordMatches(record, key, encoding)) {
          remaining.push_back(record);
          continue;
        }
        if (!rewritten) record = std::string(notix::NameOf(record)->written) + " new";
        rewritten = true;
      }
      if (!rewritten) expected.push_back("K.txt new");

      const std::optional<std::string> merged = notix::MergeDescriptions(bytes, changes, encoding);
      const std::string after = merged ? *merged : std::string(bytes);
      if (Records(after, encoding) != expected) std::abort();
      if (notix::FindDescription(after, key, encoding) != "new") std::abort();
      if (notix::MergeDescriptions(after, changes, encoding)) std::abort();

      const std::optional<std::string> removed = notix::RemoveDescriptions(bytes, {key}, encoding);
      if (WithoutMarks(Records(removed ? *removed : std::string(bytes), encoding), encoding) !=
          WithoutMarks(remaining, encoding)) {
        std::abort();
      }
    } catch (const notix::RunEnding& ending) {
      if (ending.Code != notix::EndCode::kTooMany) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  BytesReader file(data, size);
  notix::DescTable table;
  try {
    while (file.Peek() != 26 && file.Peek() != -1) {
      std::string line = notix::ReadLongLine(file);
      if (line.size() > notix::kLineBytesMax || line.find('\0') != std::string::npos) std::abort();
      if (!line.empty()) {
        notix::ParseDescLine(line, table.Count() + 1, table);
      }
    }
  } catch (const notix::RunEnding& ending) {
    if (ending.Code != notix::EndCode::kTooMany || table.Count() != notix::MaxEntries) std::abort();
  }
  for (int i = 1; i <= table.Count(); ++i) {
    if (table[i].Name.size() > notix::kNameMax || table[i].Desc.size() > notix::kDescMax ||
        table[i].Name.find(' ') != std::string::npos) {
      std::abort();
    }
  }
  CheckMerge(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
