// Feeds arbitrary text to the base64 photo decoding (data-URL prefix, alphabets, padding, size
// cap) and the content-signature check that follows it in the photo upload.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/storage/file_types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string out;
  const std::size_t cap = 4096;
  auto error = halovarde::storage::DecodeBase64(text, cap, out);
  if (out.size() > cap) std::abort();  // the cap holds whatever the input
  if (error == halovarde::storage::DecodeError::kNone) {
    // A successful decode never yields more than three bytes per four characters.
    if (out.size() > size / 4 * 3 + 3) std::abort();
    (void)halovarde::storage::SniffFileType(std::string_view(out).substr(0, 64));
  }
  return 0;
}
