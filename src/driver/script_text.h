#pragma once
// Names and descriptions as the script commands take and print them: in
// the locale's encoding, escaped on the way out, and in a description
// file's encoding on the way in.

#include <optional>
#include <string>
#include <string_view>

#include "codepage/encoding.h"
#include "dos/dos.h"
#include "driver/describe.h"

namespace notix {

// The locale's encoding: UTF-8 in a UTF-8 locale, bytes taken as code page
// 437 in any other.
inline Encoding HostEncoding(const DescribeFacilities& f) {
  return f.Utf8 ? Encoding::kUtf8 : Encoding::kCp437;
}

// Bytes of a description file in `encoding` as the locale writes text, as
// --set takes them back. A character the locale cannot write is printed as
// its UTF-8 bytes, escaped.
std::string InLocale(std::string_view bytes, Encoding encoding, const DescribeFacilities& f);

// Text from a name or a description as the script commands print it:
// escaped, so that no control byte reaches a terminal and a script reads
// the same bytes back.
std::string Escaped(std::string_view text, const DescribeFacilities& f);

// The host name `hostName` as a record in a file of `fileEncoding` holds
// it; nothing when that encoding lacks one of its characters.
std::optional<std::string> NameBytesIn(const std::string& hostName, const DescribeFacilities& f,
                                       Encoding fileEncoding);

// Ends the run unless `read` (of the file at `path`) is done: its
// directory was removed after it was held, or the host failed.
void FailUnlessRead(const FileOutcome& read, const std::string& path);

}  // namespace notix
