#pragma once
// Host names read as DOS names, and DOS names taken back to the host. In a
// UTF-8 locale a host name is UTF-8, and its DOS name holds the same
// characters in code page 437; in any other locale the bytes are the DOS
// name as they stand. The program decides which once, at start-up.

#include <string>
#include <string_view>

namespace notix {

enum class NameEncoding {
  kBytes,  // the host's bytes are code page 437 text
  kUtf8,   // host names are UTF-8
};

// The DOS text of the host name `hostName`, in `dosText`. False when it has
// none: in UTF-8, bytes that are no valid UTF-8 or a character code page
// 437 lacks.
bool DosTextOf(std::string_view hostName, NameEncoding encoding, std::string& dosText);
// The DOS text of `hostName`, or its bytes as they stand when it has none:
// for a directory of a path, which must be reached even where no DOS
// program could name it.
std::string DosTextOrBytes(std::string_view hostName, NameEncoding encoding);
// The host spelling of the DOS text `dosText`: its UTF-8 form, or the same
// bytes.
std::string HostSpellingOf(std::string_view dosText, NameEncoding encoding);

// The host name `hostName` as text (UTF-8), whatever it holds: decoded from
// UTF-8 with a stand-in (U+FFFD) for each byte that is no valid UTF-8, or
// its bytes read as code page 437.
std::string NameText(std::string_view hostName, NameEncoding encoding);

// The form under which host names that differ only in case are equal
// (FoldedText of the name as text); bytes that are no valid UTF-8 stay
// apart, as they are.
std::string CaseKey(std::string_view hostName, NameEncoding encoding);

// Host text (a host path, or a line that holds one) as a terminal shows it,
// with nothing raw reaching the terminal: in a UTF-8 locale its UTF-8
// characters, a byte of no character as U+FFFD, a C0 control or DEL as the
// list shows it and a C1 control as U+FFFD; in any other locale its bytes
// as code page 437 text (Cp437ToDisplay).
std::string HostTextForDisplay(std::string_view text, bool utf8);

// DOS text in the form under which names that differ only in letter case
// are equal: Cp437LowerCaseMap for text decoded from UTF-8; for host bytes,
// whose characters are unknown, AsciiLowerCase.
std::string CaseFolded(std::string_view dosText, NameEncoding encoding);

}  // namespace notix
