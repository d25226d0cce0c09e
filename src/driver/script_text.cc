/*
 * Converts names and descriptions between the locale's encoding and a description file's encoding,
 * escapes text for printing, recognises description-file names in any letter case, and reads a
 * description file's bytes, turning a failed read into the end of the command.
 */
#include "driver/script_text.h"

#include "codepage/escape.h"
#include "codepage/lower_case.h"
#include "dos/host_errors.h"
#include "driver/termination.h"

namespace notix {

std::string InLocale(std::string_view bytes, Encoding encoding, Encoding host) {
  // The same encoding needs no conversion, so even bytes that decode to no character pass through
  // untouched.
  if (encoding == host) return std::string(bytes);
  const std::string text = DecodeText(bytes, encoding).Text;
  // When the locale cannot write some character, the whole text is kept in its decoded form
  // instead.
  return EncodeText(text, host).value_or(text);
}

std::string Escaped(std::string_view text, const DescribeFacilities& f) {
  return EscapeBytes(text, HostEncoding(f));
}

std::optional<std::string> NameBytesIn(const std::string& hostName, const DescribeFacilities& f,
                                       Encoding fileEncoding) {
  if (HostEncoding(f) == fileEncoding) {
    // Bytes that are no UTF-8 would make a UTF-8 file read as code page
    // 437 from then on, every other line with it.
    if (fileEncoding == Encoding::kUtf8 && !DecodeText(hostName, fileEncoding).Lossless) {
      return std::nullopt;
    }
    return hostName;
  }
  // Decodes from the locale's encoding, then encodes for the file; the result is empty when the
  // file's encoding has no place for one of the characters.
  return EncodeText(DecodeText(hostName, HostEncoding(f)).Text, fileEncoding);
}

bool NamesDescFile(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  // Only the last path component counts, so "docs/DESCRIPT.ION" matches as well as "descript.ion".
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  return AsciiLowerCase(name) == "descript.ion";
}

std::string ReadDescBytes(const HeldFile& descFile, DescribeFacilities& f) {
  FileImage image;
  const FileOutcome read = f.Dos.ReadWholeFile(descFile, image);
  const std::string& path = descFile.ShownPath;
  // A directory removed after it was held ends with "Directory not found" rather than as a host
  // failure.
  if (read.Status == FileStatus::kDirectoryRemoved) {
    throw RunEnding(EndCode::kDirNotFound,
                    FailureLocation{"reading", path, "the directory has been removed"});
  }
  // Any other unfinished read goes to FailHost with the host's errno and the shown path.
  if (!read.Done()) FailHost(read.Errno, IoDirection::kReading, "reading", path);
  return std::move(image.Bytes);
}

}  // namespace notix
