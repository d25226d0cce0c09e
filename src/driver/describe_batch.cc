#include "driver/describe_batch.h"

#include "codepage/escape.h"

namespace notix {
namespace {

constexpr std::string_view kBadEscape =
    "a backslash that starts no escape (\\t, \\n, \\\\ or \\xHH)";

// One line, without its end: its edit, or the problem it has.
void ReadLine(std::string_view line, std::size_t number, Batch& batch) {
  const std::size_t tab = line.find('\t');
  const std::optional<std::string> file = UnescapeBytes(line.substr(0, tab));
  if (!file) {
    batch.Problems.push_back({number, "the name holds " + std::string(kBadEscape)});
    return;
  }
  if (file->empty()) {
    batch.Problems.push_back({number, "no file is named before the tab"});
    return;
  }
  if (tab == std::string_view::npos) {
    batch.Lines.push_back({number, *file, std::nullopt});
    return;
  }
  std::optional<std::string> text = UnescapeBytes(line.substr(tab + 1));
  if (!text) {
    batch.Problems.push_back({number, "the description holds " + std::string(kBadEscape)});
    return;
  }
  batch.Lines.push_back({number, *file, std::move(text)});
}

}  // namespace

Batch ReadBatch(std::string_view bytes) {
  Batch batch;
  std::size_t number = 0;
  while (!bytes.empty()) {
    ++number;
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // --get escapes a CR, so that a raw one before the LF is only a line end.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) ReadLine(line, number, batch);
  }
  return batch;
}

}  // namespace notix
