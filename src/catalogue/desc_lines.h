#pragma once
// The lines of a description file, by the one set of rules that its reader
// and its save both follow, so that the two always agree on which lines a
// file has and what each one says.
//
// CR, LF and Ctrl-Z each end a line, and a second one right after the first
// belongs to the same line end. Reading stops at a Ctrl-Z or the end of the
// file at the start of a line. A line's text is its bytes up to its first
// NUL, at most kLineBytesMax of them; in a UTF-8 file a byte-order mark at
// the start of the first line is no part of its text.
//
// A Ctrl-D in a record's description starts another program's data, which
// runs to the end of the line (a two-panel file manager ends a multi-line
// description, written as one line with \n escapes, with Ctrl-D and a byte
// of its own). It is never shown or edited here, says nothing of the
// file's encoding, and every writer keeps it at the end of the line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/encoding.h"
#include "codepage/utf8.h"
#include "dos/dos.h"

namespace notix {

inline constexpr int kCtrlZ = 26;
inline constexpr char kCtrlD = '\x04';
// The characters of a line's text (the name and the description's own
// text) that are read into memory and may be edited: far more than any
// description a person writes, and a bound on the memory a file can take.
// A longer line stays on the disk as it is and is not edited.
inline constexpr std::size_t kLineTextMax = 4096;
// Bytes of a line kept for its text: one character more than a line may
// hold, of up to four bytes each, so that a longer line reads as longer.
inline constexpr std::size_t kLineBytesMax = 4 * (kLineTextMax + 1);
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// CR, LF and Ctrl-Z each end a line; the end of the file counts as Ctrl-Z.
inline bool IsLineEnd(int c) { return c == '\r' || c == '\n' || c == kCtrlZ; }

// A description's own text: its bytes (or its text) before another
// program's data.
inline std::string_view OwnText(std::string_view desc) { return desc.substr(0, desc.find(kCtrlD)); }

// Another program's data in a description: from its Ctrl-D to its end;
// empty when it has none.
inline std::string_view ForeignData(std::string_view desc) {
  return desc.substr(OwnText(desc).size());
}

// Where one line stands in the file, as byte offsets.
struct LineSpan {
  std::size_t Start = 0;      // the line's first byte
  std::size_t TextStart = 0;  // its text's first byte: after a byte-order mark that is no text
  std::size_t TextSize = 0;   // the bytes of its text
  std::size_t TextEnd = 0;    // where the line end begins
  std::size_t End = 0;        // after the line end
};

struct DescLine {
  LineSpan Span;
  std::string Text;  // the bytes of the text, as the span places them
};

// An open description file, read a line at a time with bounded memory
// however long a line is.
class DescLineReader {
 public:
  // `encoding` decides whether a byte-order mark at the start is text. Every
  // byte read, the dropped ones and the line ends included, is fed to
  // `checker` when there is one, but for another program's data.
  DescLineReader(ByteReader& file, Encoding encoding, Utf8Checker* checker = nullptr);

  // The reading stops here: a Ctrl-Z or the end of the file at the start of
  // a line.
  bool AtStop();
  // The next line; the file is left at the start of the line after it.
  // Only before a stop.
  DescLine ReadLongLine();
  // Bytes read so far.
  std::size_t Offset() const { return offset_; }
  // The file began with a byte-order mark.
  bool StartsWithMark() const { return startsWithMark_; }

 private:
  int Take();
  void TakeOrdinaryBytes(std::string& text, std::size_t room, bool afterNul, bool& afterName);

  ByteReader& file_;
  Encoding encoding_;
  Utf8Checker* checker_;
  bool inForeignData_ = false;  // the rest of the line is another program's
  std::size_t offset_ = 0;
  bool startsWithMark_ = false;
};

// A ByteReader over bytes in memory, which must outlive it.
class MemoryReader : public ByteReader {
 public:
  explicit MemoryReader(std::string_view bytes) : bytes_(bytes) {}
  int Get() override;
  int Peek() override;
  std::string_view Ahead() override { return bytes_.substr(next_); }
  void Skip(std::size_t count) override { next_ += std::min(count, bytes_.size() - next_); }

 private:
  std::string_view bytes_;
  std::size_t next_ = 0;
};

// The lines of a whole file in memory, for changing some of them and
// leaving every other byte as it was.
struct FileLines {
  std::vector<LineSpan> Lines;
  std::size_t Stop = 0;  // where reading stopped: the end, or a Ctrl-Z at a line start
  bool LfOnly = false;   // the line ends are LF, never CR (and there is one)

  // The line end that rewritten and new lines get.
  std::string_view NewLineEnd() const { return LfOnly ? "\n" : "\r\n"; }
};

FileLines SplitLines(std::string_view bytes, Encoding encoding);

// The text of a line of `bytes`, placed by SplitLines.
inline std::string_view LineText(std::string_view bytes, const LineSpan& line) {
  return bytes.substr(line.TextStart, line.TextSize);
}

}  // namespace notix
