#include "catalogue/desc_lines.h"

#include <algorithm>
#include <array>

#include "codepage/lower_case.h"

namespace notix {

DescLineReader::DescLineReader(ByteReader& file, Encoding encoding, Utf8Checker* checker)
    : file_(file), encoding_(encoding), checker_(checker) {}

int DescLineReader::Take() {
  const int c = file_.Get();
  if (c < 0) return c;
  ++offset_;
  if (checker_ != nullptr && !inForeignData_) checker_->Feed(static_cast<uint8_t>(c));
  return c;
}

namespace {

// The bytes a line's reading looks at one by one: the line ends, a NUL and
// a Ctrl-D. Every other byte is taken as it comes, many at once.
constexpr std::array<bool, 256> kLooksAt = [] {
  std::array<bool, 256> table{};
  for (const int c : {int{'\r'}, int{'\n'}, kCtrlZ, 0, int{kCtrlD}})
    table.at(static_cast<std::size_t>(c)) = true;
  return table;
}();

}  // namespace

// Takes the bytes at hand up to the next one the line's reading looks at
// on its own, as Take and the reading loop would one by one.
void DescLineReader::TakeOrdinaryBytes(std::string& text, std::size_t room, bool afterNul,
                                       bool& afterName) {
  const std::string_view ahead = file_.Ahead();
  const auto stop = std::find_if(ahead.begin(), ahead.end(),
                                 [](char c) { return kLooksAt[static_cast<unsigned char>(c)]; });
  const std::string_view run = ahead.substr(0, static_cast<std::size_t>(stop - ahead.begin()));
  if (run.empty()) return;
  if (checker_ != nullptr && !inForeignData_) checker_->Feed(run);
  if (!afterNul && text.size() < room) {
    const std::string_view kept = run.substr(0, room - text.size());
    text.append(kept);
    afterName = afterName || kept.find(' ') != std::string_view::npos;
  }
  offset_ += run.size();
  file_.Skip(run.size());
}

bool DescLineReader::AtStop() {
  const int next = file_.Peek();
  return next < 0 || next == kCtrlZ;
}

DescLine DescLineReader::ReadLongLine() {
  const bool firstLine = offset_ == 0;
  // Room for the text and, on the first line, a mark in front of it.
  const std::size_t room = kLineBytesMax + (firstLine ? kByteOrderMark.size() : 0);
  DescLine line;
  line.Span.Start = offset_;
  bool afterNul = false;
  bool afterName = false;
  int c = Take();
  for (; c >= 0 && !IsLineEnd(c); c = Take()) {
    // Bytes after a NUL, or beyond what the text can hold, are read and dropped.
    afterNul = afterNul || c == 0;
    const bool kept = !afterNul && line.Text.size() < room;
    if (kept) line.Text.push_back(static_cast<char>(c));
    // After the name (the text's first blank), a Ctrl-D starts another
    // program's data. (A Ctrl-D in a line with no blank at all is fed to the
    // checker: such a line belongs to no row.)
    inForeignData_ = inForeignData_ || (c == kCtrlD && afterName);
    afterName = afterName || (c == ' ' && kept);
    TakeOrdinaryBytes(line.Text, room, afterNul, afterName);
  }
  inForeignData_ = false;
  line.Span.TextEnd = c >= 0 ? offset_ - 1 : offset_;
  // A second terminator right after the first belongs to the same line end.
  if (c >= 0 && IsLineEnd(file_.Peek())) Take();
  line.Span.End = offset_;

  line.Span.TextStart = line.Span.Start;
  if (firstLine && line.Text.starts_with(kByteOrderMark)) {
    startsWithMark_ = true;
    if (encoding_ == Encoding::kUtf8) {
      line.Text.erase(0, kByteOrderMark.size());
      line.Span.TextStart += kByteOrderMark.size();
    }
  }
  if (line.Text.size() > kLineBytesMax) line.Text.resize(kLineBytesMax);
  line.Span.TextSize = line.Text.size();
  return line;
}

int MemoryReader::Get() {
  const int c = Peek();
  if (c >= 0) ++next_;
  return c;
}

int MemoryReader::Peek() {
  return next_ < bytes_.size() ? static_cast<unsigned char>(bytes_[next_]) : -1;
}

FileLines SplitLines(std::string_view bytes, Encoding encoding) {
  MemoryReader memory(bytes);
  DescLineReader reader(memory, encoding);
  FileLines file;
  bool sawLf = false;
  bool sawCr = false;
  while (!reader.AtStop()) {
    const LineSpan line = reader.ReadLongLine().Span;
    const std::string_view lineEnd = bytes.substr(line.TextEnd, line.End - line.TextEnd);
    sawLf = sawLf || lineEnd.find('\n') != std::string_view::npos;
    sawCr = sawCr || lineEnd.find('\r') != std::string_view::npos;
    file.Lines.push_back(line);
  }
  file.Stop = reader.Offset();
  // A Ctrl-Z that ends a line says nothing of the file's line ends.
  file.LfOnly = sawLf && !sawCr;
  return file;
}

}  // namespace notix
