// MatchName and MatchLongName on an arbitrary name and pattern (split at the
// first NUL byte): each always ends, case never matters, and the empty
// pattern takes every name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "catalogue/match_name.h"
#include "codepage/case_folding.h"
#include "codepage/lower_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string_view name = input.substr(0, split);
  std::string_view pattern = split == std::string_view::npos ? "" : input.substr(split + 1);
  bool matches = notix::MatchName(name, pattern);
  if (matches != notix::MatchName(notix::LowerCaseMap(name), pattern)) std::abort();
  // The empty pattern is *.*, which every name matches.
  if (!notix::MatchName(name, "")) std::abort();
  if (notix::MatchLongName(name, pattern) !=
      notix::MatchLongName(notix::FoldedText(name), notix::FoldedText(pattern))) {
    std::abort();
  }
  if (!notix::MatchLongName(name, "") || !notix::MatchLongName(name, "*.*")) std::abort();
  return 0;
}
