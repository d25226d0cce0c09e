#pragma once
// Extended regular expressions over UTF-8 text, through the C library's
// regcomp. Pattern and text are always taken as UTF-8, whatever the
// process's locale (the C library runs them under C.UTF-8), so that "."
// is one character in every locale. Case never matters: the text is folded
// by the one case-folding rule (FoldedText) and the pattern's letters match
// either case (REG_ICASE).

#include <memory>
#include <string>
#include <string_view>

namespace notix {

class TextPattern {
 public:
  // The pattern `utf8`; nothing, with the C library's words for what is
  // wrong in `error`, when it is no valid extended regular expression.
  static std::unique_ptr<TextPattern> Compile(std::string_view utf8, std::string& error);
  ~TextPattern();
  TextPattern(const TextPattern&) = delete;
  TextPattern& operator=(const TextPattern&) = delete;

  // Whether the pattern matches somewhere in the UTF-8 text `text`.
  bool FoundIn(std::string_view text) const;

 private:
  struct Compiled;
  explicit TextPattern(std::unique_ptr<Compiled> compiled);
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace notix
