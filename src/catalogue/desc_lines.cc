#include "catalogue/desc_lines.h"

#include "catalogue/desc_file.h"
#include "catalogue/desc_line_ends.h"
#include "catalogue/text.h"
#include "codepage/lower_case.h"

namespace notix {
namespace {

bool IsLineEndByte(char c) { return IsLineEnd(static_cast<unsigned char>(c)); }

}  // namespace

FileLines SplitLines(std::string_view bytes) {
  FileLines out;
  bool sawLf = false;
  bool sawCr = false;
  std::size_t pos = 0;
  while (pos < bytes.size() && bytes[pos] != kCtrlZ) {
    LineSpan line;
    line.start = pos;
    while (pos < bytes.size() && !IsLineEndByte(bytes[pos])) ++pos;
    line.textEnd = pos;
    // The first line-end character, and a second one right after it.
    for (int taken = 0; taken < 2 && pos < bytes.size() && IsLineEndByte(bytes[pos]); ++taken) {
      if (bytes[pos] == '\n') sawLf = true;
      if (bytes[pos] == '\r') sawCr = true;
      ++pos;
    }
    line.end = pos;
    out.lines.push_back(line);
  }
  out.stop = pos;
  // A Ctrl-Z that ends a line says nothing of the file's line ends.
  out.lfOnly = sawLf && !sawCr;
  return out;
}

std::string_view LineText(std::string_view bytes, const FileLines& file, std::size_t line,
                          Encoding encoding) {
  const LineSpan& span = file.lines[line];
  std::string_view text = bytes.substr(span.start, span.textEnd - span.start);
  if (line == 0 && encoding == Encoding::kUtf8 && text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  text = text.substr(0, text.find('\0'));
  return text.substr(0, kLineBytesMax);
}

std::optional<WrittenName> NameOf(std::string_view text) {
  if (text.starts_with('"')) {
    const std::size_t close = text.find('"', 1);
    if (close != std::string_view::npos && (close + 1 == text.size() || text[close + 1] == ' ')) {
      WrittenName name;
      name.written = text.substr(0, close + 1);
      name.name = text.substr(1, close - 1);
      name.quoted = true;
      name.descStart = std::min(close + 2, text.size());
      return name;
    }
  }
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos || blank == 0) return std::nullopt;
  WrittenName name;
  name.written = name.name = text.substr(0, blank);
  name.descStart = blank + 1;
  return name;
}

DescKey KeyForName(std::string_view dosName, std::string_view hostBytes, Encoding hostEncoding,
                   Encoding fileEncoding) {
  DescKey key;
  key.listable =
      dosName.size() <= kNameMax && dosName.find(' ') == std::string_view::npos && !dosName.empty();
  if (!key.listable) {
    return KeyForBytes(hostEncoding == fileEncoding
                           ? std::string(hostBytes)
                           : EncodeText(DecodeText(hostBytes, hostEncoding).text, fileEncoding));
  }
  key.name = LowerCaseMap(dosName);
  return key;
}

DescKey KeyForBytes(std::string_view nameBytes) {
  return DescKey{false, AsciiLowerCase(nameBytes)};
}

bool RecordMatches(std::string_view text, const DescKey& key, Encoding encoding) {
  const std::optional<WrittenName> written = NameOf(text);
  if (!written) return false;
  if (key.listable) {
    if (written->quoted || written->name.starts_with('"')) return false;
    const Cp437Text name = DecodeText(written->name, encoding);
    return name.lossless && name.text.size() <= kNameMax && LowerCaseMap(name.text) == key.name;
  }
  return AsciiLowerCase(written->name) == key.name;
}

std::string NameForNewRecord(std::string_view nameBytes, bool listable) {
  if (listable) return std::string(nameBytes);
  return "\"" + std::string(nameBytes) + "\"";
}

}  // namespace notix
