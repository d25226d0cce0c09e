#include "codepage/text_pattern_posix.h"

#include <locale.h>
#include <regex.h>

#include "codepage/case_folding.h"

namespace notix {
namespace {

// The locale the patterns run under: UTF-8 characters, nothing else of
// the user's locale. Made once; nothing when the C library has none.
locale_t Utf8Locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

// Runs what is done in its lifetime under the UTF-8 locale, on this thread.
class InUtf8Locale {
 public:
  InUtf8Locale() : before_(Utf8Locale() ? uselocale(Utf8Locale()) : locale_t{}) {}
  ~InUtf8Locale() {
    if (before_) uselocale(before_);
  }
  InUtf8Locale(const InUtf8Locale&) = delete;
  InUtf8Locale& operator=(const InUtf8Locale&) = delete;

 private:
  locale_t before_;
};

}  // namespace

struct TextPattern::Compiled {
  regex_t Regex;
  bool Made = false;  // regcomp succeeded: there is something to free
  ~Compiled() {
    if (Made) regfree(&Regex);
  }
};

TextPattern::TextPattern(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
TextPattern::~TextPattern() = default;

std::unique_ptr<TextPattern> TextPattern::Compile(std::string_view utf8, std::string& error) {
  if (!Utf8Locale()) {
    error = "the C library has no UTF-8 locale (C.UTF-8) for regular expressions";
    return nullptr;
  }
  if (utf8.find('\0') != std::string_view::npos) {
    error = "a pattern cannot hold a NUL byte";
    return nullptr;
  }
  const InUtf8Locale inUtf8;
  auto compiled = std::make_unique<Compiled>();
  const std::string pattern(utf8);
  if (const int err =
          regcomp(&compiled->Regex, pattern.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB)) {
    char words[256];
    regerror(err, &compiled->Regex, words, sizeof words);
    error = words;
    return nullptr;
  }
  compiled->Made = true;
  return std::unique_ptr<TextPattern>(new TextPattern(std::move(compiled)));
}

bool TextPattern::FoundIn(std::string_view text) const {
  const InUtf8Locale inUtf8;
  // A description holds no NUL: its line's text ends at the first.
  const std::string folded = FoldedText(text);
  return regexec(&compiled_->Regex, folded.c_str(), 0, nullptr, 0) == 0;
}

}  // namespace notix
