#include "catalogue/desc_moves.h"

#include <unordered_set>

#include "catalogue/desc_lines.h"
#include "codepage/case_folding.h"

namespace notix {
std::optional<std::string> ReplaceRecord(std::string_view current, const DescKey& key,
                                         std::string_view nameBytes,
                                         const std::optional<std::string>& desc,
                                         Encoding encoding) {
  std::optional<std::string> without = RemoveDescriptions(current, {key}, encoding);
  if (!desc) return without;
  const std::string_view rest = without ? std::string_view(*without) : current;
  std::optional<std::string> with =
      MergeDescriptions(rest, {DescChange{key, std::string(nameBytes), *desc}}, encoding);
  return with ? with : without;
}

std::optional<std::string> RenameRecord(std::string_view current, const DescKey& from,
                                        const DescKey& to, std::string_view nameBytes,
                                        Encoding encoding) {
  DescIndex index(current, encoding);
  const std::optional<std::size_t> firstLine = index.FirstLineOf(from);
  if (!firstLine) return RemoveDescriptions(current, {to}, encoding);
  const LineSpan& first = index.Lines().Lines[*firstLine];
  // The lines before and after the renamed one lose the other records of
  // both files, each part taken on its own: the renamed line stays where
  // it is. Each part starts at a line start and ends after a line end, as
  // a whole file does.
  const std::string_view before = current.substr(0, first.Start);
  const std::string_view after = current.substr(first.End);
  std::string out(RemoveDescriptions(before, {from, to}, encoding).value_or(std::string(before)));
  out.append(current.substr(first.Start, first.TextStart - first.Start));
  out.append(nameBytes);
  out += ' ';
  // The description and the line end, byte for byte (a NUL and all after it).
  const std::size_t descFrom =
      std::min(first.TextStart + NameOf(LineText(current, first))->DescStart, first.TextEnd);
  out.append(current.substr(descFrom, first.End - descFrom));
  out.append(RemoveDescriptions(after, {from, to}, encoding).value_or(std::string(after)));
  if (out == current) return std::nullopt;
  return out;
}

std::vector<Orphan> FindOrphans(std::string_view current, Encoding fileEncoding,
                                const std::vector<std::string>& hostNames, Encoding hostEncoding) {
  const std::unordered_set<std::string> exact(hostNames.begin(), hostNames.end());
  std::unordered_set<std::string> folded{".", ".."};
  for (const std::string& name : hostNames) {
    folded.insert(FoldedText(DecodeText(name, hostEncoding).Text));
  }
  std::vector<Orphan> orphans;
  const FileLines file = SplitLines(current, fileEncoding);
  for (const LineSpan& line : file.Lines) {
    const std::optional<WrittenName> written = NameOf(LineText(current, line));
    if (!written || written->Name.empty()) continue;
    const std::string nameBytes(written->Name);
    if (fileEncoding == hostEncoding && exact.contains(nameBytes)) continue;
    const DecodedText name = DecodeText(nameBytes, fileEncoding);
    if (!name.Lossless || folded.contains(FoldedText(name.Text))) continue;
    // Found by its exact spelling: no record a file of another name has.
    orphans.push_back(Orphan{nameBytes, std::string(RecordDescription(current, line)),
                             DescKey{KeyRule::kExact, name.Text}});
  }
  return orphans;
}

}  // namespace notix
