/*
 * Hands out an in-memory string byte by byte as values 0 to 255, and -1 once past the end; Peek
 * returns what Get would without advancing.
 */
#pragma once
// A ByteReader over bytes in memory.

#include <string>

#include "dos/dos.h"

namespace notix {

class StringReader : public ByteReader {
 public:
  explicit StringReader(std::string bytes) : bytes_(std::move(bytes)) {}
  int Get() override {
    return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1;
  }
  int Peek() override {
    return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

}  // namespace notix
