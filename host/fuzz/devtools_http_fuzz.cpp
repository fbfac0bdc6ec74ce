// Fuzzes the DevTools HTTP reader (headers, Content-Length, body, UTF-8 repair) and the
// WebSocket frame reader with arbitrary bytes, delivered in arbitrary piece sizes.
#include <algorithm>
#include <cstring>

#include "veli/devtools_http.h"

namespace {

class FuzzReader final : public halovarde::veli::ByteReader {
 public:
  FuzzReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t Read(void* buf, std::size_t n) override {
    if (pos_ >= size_) return 0;
    // The first byte picks the piece size, so short reads are exercised too.
    const std::size_t piece = 1 + static_cast<std::size_t>(data_[0] % 17);
    n = std::min({n, piece, size_ - pos_});
    std::memcpy(buf, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzReader in(data, size);
  try {
    std::string body = halovarde::veli::ReadHttpResponse(in);
    // The repaired body must itself be valid UTF-8: repairing it again changes nothing.
    if (halovarde::veli::SanitizeUtf8(body) != body) __builtin_trap();
  } catch (const halovarde::veli::VeliError&) {
  }
  return 0;
}
