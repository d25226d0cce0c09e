#pragma once
// Case-insensitive comparison of Unicode text: the one rule for long names
// (matching, sorting, the test for case twins) and for search text.
//
// Unicode simple case folding maps each character to one character, so a
// comparison never allocates and never changes the length of a text in
// characters: `ß` stays `ß` (full folding would make it `ss`), `ẞ` and `ß`
// are equal, `Σ`, `σ` and `ς` are equal, the Kelvin sign is `k`, and `İ`
// (capital I with dot) equals only itself.
//
// UTF-8 text is compared code point by code point. A byte that is no valid
// UTF-8 counts as a code point of its own above every real one (0x110000 plus
// the byte), so text with bad bytes is still ordered, consistently, and sorts
// after the valid text it otherwise matches.

#include <string>
#include <string_view>

namespace notix {

// The simple case folding of `cp`: its lower-case form, mostly.
char32_t FoldCase(char32_t cp);

// Negative, zero or positive as `a` comes before, with or after `b` once both
// are folded. Zero for text differing only in case.
int CompareFolded(std::string_view a, std::string_view b);

// `text` with each character folded, in UTF-8; a byte that is no valid
// UTF-8 stays as it is. Two texts give the same folded text exactly when
// CompareFolded finds them equal: a key for finding names that differ only
// in case.
std::string FoldedText(std::string_view text);

// Whether `text` matches the wildcard `pattern` once both are folded: "*"
// stands for any run of characters (dots included), "?" for exactly one.
bool MatchesFolded(std::string_view text, std::string_view pattern);

// The order of names: folded first, and text that folds alike by its bytes,
// so that `TODO.TXT` and `todo.txt` are apart but next to each other. Zero
// only for the very same bytes.
int CompareNames(std::string_view a, std::string_view b);

// Whether `text` holds `folded` (a FoldedText) but for case: the test of
// searching.
bool HoldsFolded(std::string_view text, std::string_view folded);

}  // namespace notix
