// The terminal key decoder on arbitrary bytes, fed in arbitrary pieces: it
// always makes progress (a key or bytes left out, or a request for more that
// "no more bytes are coming" settles), so the input can never hang it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "term/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const notix::KeyDecoder* decoders[2] = {nullptr, nullptr};
  if (decoders[0] == nullptr) {
    auto* plain = new notix::KeyDecoder();
    auto* other = new notix::KeyDecoder();
    other->Settings().Utf8 = false;
    other->Settings().BackspaceIsCtrlH = true;
    other->Settings().KeypadReported = true;
    decoders[0] = plain;
    decoders[1] = other;
  }
  // The first byte picks the decoder and how the rest arrives.
  const notix::KeyDecoder& decoder = *decoders[data[0] & 1];
  std::size_t piece = 1 + (data[0] >> 1) % 8;
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string pending;
  std::size_t fed = 0;
  while (fed < input.size() || !pending.empty()) {
    bool noMore = fed >= input.size();
    if (!noMore) {
      pending.append(input, fed, piece);
      fed += piece;
    }
    for (;;) {
      if (pending.empty()) break;
      notix::DecodeResult result = decoder.Decode(pending, noMore);
      if (result.status == notix::DecodeStatus::kNeedMore) {
        if (noMore) std::abort();  // with no more bytes coming it must decide
        break;
      }
      if (result.bytesConsumed == 0 || result.bytesConsumed > pending.size()) std::abort();
      pending.erase(0, result.bytesConsumed);
    }
  }
  return 0;
}
