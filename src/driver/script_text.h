#pragma once
// Names and descriptions as the script commands take and print them: in
// the locale's encoding, escaped on the way out, and in a description
// file's encoding on the way in; and the description files they read.

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/desc_file.h"
#include "codepage/encoding.h"
#include "dos/dos.h"
#include "driver/describe.h"

namespace notix {

// The locale's encoding: UTF-8 in a UTF-8 locale, bytes taken as code page
// 437 in any other.
inline Encoding HostEncoding(const DescribeFacilities& f) {
  return f.Utf8 ? Encoding::kUtf8 : Encoding::kCp437;
}

inline EncodingChoice ChoiceOf(const DescribeFacilities& f) {
  return EncodingChoice{f.ForcedEncoding, f.Utf8};
}

// Bytes of a description file in `encoding` as a locale of `host` writes
// text, as --set takes them back: as they are when the file is in the
// locale's encoding; else their characters, one the locale cannot write in
// its UTF-8 form (escaped on output, as any byte of no character is).
std::string InLocale(std::string_view bytes, Encoding encoding, Encoding host);
inline std::string InLocale(std::string_view bytes, Encoding encoding,
                            const DescribeFacilities& f) {
  return InLocale(bytes, encoding, HostEncoding(f));
}

// Text from a name or a description as the commands print it: escaped, so
// that no control byte reaches a terminal and a script reads the same bytes
// back.
std::string Escaped(std::string_view text, const DescribeFacilities& f);

// The host name `hostName` as a record in a file of `fileEncoding` holds
// it; nothing when that encoding lacks one of its characters.
std::optional<std::string> NameBytesIn(const std::string& hostName, const DescribeFacilities& f,
                                       Encoding fileEncoding);

// Whether the host path `file` names a description file, in any spelling:
// a record describing the file that holds the records would only mislead.
bool NamesDescFile(const std::string& file);

// Reads the description file `descFile` for a command, ending the command
// when it cannot be read: its directory was removed after it was held, or
// the host failed.
std::string ReadDescBytes(const HeldFile& descFile, DescribeFacilities& f);

}  // namespace notix
