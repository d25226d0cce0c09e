// A code page's table read through the C library's iconv.

#include <errno.h>
#include <iconv.h>

#include "codepage/code_page_table.h"

namespace notix {
namespace {

// What iconv makes of one byte alone.
enum class ByteReading { kChar, kNoChar, kStartsSequence };

struct Converter {
  iconv_t Handle;
  ~Converter() { iconv_close(Handle); }
};

ByteReading ReadByte(iconv_t handle, uint8_t byte, char32_t& cp) {
  iconv(handle, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  char in = static_cast<char>(byte);
  char* inPtr = &in;
  std::size_t inLeft = 1;
  // Room for two characters: a byte that becomes more than one is no
  // character of a single-byte code page.
  unsigned char out[8];
  char* outPtr = reinterpret_cast<char*>(out);
  std::size_t outLeft = sizeof out;
  const std::size_t done = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft);
  if (done == static_cast<std::size_t>(-1)) {
    return errno == EINVAL ? ByteReading::kStartsSequence : ByteReading::kNoChar;
  }
  // A stateful encoding may keep a byte back to the end of the input.
  iconv(handle, nullptr, nullptr, &outPtr, &outLeft);
  if (sizeof out - outLeft != 4) return ByteReading::kNoChar;
  cp = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
  return ByteReading::kChar;
}

}  // namespace

std::optional<std::array<char32_t, 256>> CodePageCharsFromIconv(const std::string& iconvName) {
  const iconv_t handle = iconv_open("UTF-32LE", iconvName.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const Converter converter{handle};
  std::array<char32_t, 256> chars{};
  for (int byte = 0; byte < 256; ++byte) {
    char32_t cp = 0;
    switch (ReadByte(converter.Handle, static_cast<uint8_t>(byte), cp)) {
      case ByteReading::kChar:
        chars[static_cast<std::size_t>(byte)] = cp;
        break;
      case ByteReading::kNoChar:
        chars[static_cast<std::size_t>(byte)] = CodePageTable::kNoChar;
        break;
      case ByteReading::kStartsSequence:
        return std::nullopt;
    }
  }
  return chars;
}

}  // namespace notix
