// Content signatures, base64 photo decoding and the Content-Disposition header.
#include <gtest/gtest.h>

#include "core/storage/file_store.h"
#include "core/storage/file_types.h"

namespace halovarde::storage {
namespace {
using namespace std::string_literals;

TEST(FileTypes, SignaturesDecideTheType) {
  struct Case {
    std::string head;
    std::optional<FileType> type;
  };
  // The s suffix keeps the zero bytes, where a plain literal would end at the first. The literals
  // before "ftyp" are split because \x18 would otherwise take the following f as another hex
  // digit. RIFF alone decides nothing: WEBP must follow at byte 8, and WAVE gives no type. The PDF
  // mark must be at the very start, so one leading space loses it.
  const Case cases[] = {
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, FileType::kJpeg},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, FileType::kPng},
      {"RIFF\x24\0\0\0WEBPVP8 "s, FileType::kWebp},
      {"\0\0\0\x18" "ftypheic\0\0\0\0"s, FileType::kHeic},
      {"\0\0\0\x18" "ftypmif1\0\0\0\0"s, FileType::kHeic},
      {"\0\0\0\x18" "ftypisom\0\0\0\0"s, std::nullopt},  // an MP4 video
      {"GIF89a\x01\0"s, FileType::kGif},
      {"%PDF-1.7\n"s, FileType::kPdf},
      {" %PDF-1.7"s, std::nullopt},
      {"RIFF\x24\0\0\0WAVEfmt "s, std::nullopt},
      {"<svg xmlns="s, std::nullopt},
      {""s, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SniffFileType(c.head), c.type) << c.head;
}

TEST(FileTypes, Base64DecodingAcceptsWhatClientsSendAndNothingElse) {
  struct Case {
    std::string in;
    DecodeError error;
    std::string out;
  };
  // Four characters make three bytes. "SGFsb3ZhcmRlIQ" has 14: three groups give 9 bytes and the
  // last two give 1, so 10. With 13, the one left over has 6 bits, too few for a byte. In "IR" the
  // R is 010001, and its last four bits belong to no byte, so they must be zero as in "IQ". The
  // too-large row has 30 characters, or 22 bytes.
  const Case cases[] = {
      {"SGFsb3ZhcmRl", DecodeError::kNone, "Halovarde"},
      {"SGFsb3ZhcmRlIQ==", DecodeError::kNone, "Halovarde!"},
      {"SGFsb3ZhcmRlIQ", DecodeError::kNone, "Halovarde!"},             // padding left out
      {"SGFs\r\nb3Zh cmRl", DecodeError::kNone, "Halovarde"},             // wrapped lines
      {"data:image/png;base64,SGFsb3ZhcmRl", DecodeError::kNone, "Halovarde"},
      {"-_8=", DecodeError::kNone, "\xFB\xFF"s},                          // URL-safe alphabet
      {"data:image/png,SGFsb3ZhcmRl", DecodeError::kInvalid, ""},          // not base64 data
      {"SGF=sb3Z", DecodeError::kInvalid, ""},                            // data after padding
      {"SGFsb3ZhcmRlI", DecodeError::kInvalid, ""},                       // a lone sextet
      {"SGFsb3ZhcmRlIR==", DecodeError::kInvalid, ""},                    // stray low bits
      {"SGFs*G9", DecodeError::kInvalid, ""},
      {"SGFsb3ZhcmRlIHN1ciBsYSBTZWluZQ", DecodeError::kTooLarge, ""},    // over 16 bytes
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(DecodeBase64(c.in, 16, out), c.error) << c.in;
    // The output is compared on success alone; nothing is promised about it after an error.
    if (c.error == DecodeError::kNone) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

TEST(FileTypes, ContentDispositionNeverCarriesRawNames) {
  EXPECT_EQ(ContentDisposition("inline", "facture.pdf"), "inline; filename=\"facture.pdf\"; filename*=UTF-8''facture.pdf");
  // The quoted name is a plain ASCII fallback in which line breaks and semicolons become
  // underscores, so a file name cannot start a new header or parameter. The second form keeps the
  // true name, percent-encoded.
  EXPECT_EQ(ContentDisposition("attachment", "a\r\nSet-Cookie: x=1;.pdf"),
            "attachment; filename=\"a__Set-Cookie: x=1_.pdf\"; filename*=UTF-8''a%0D%0ASet-Cookie%3A%20x%3D1%3B.pdf");
  // "é" becomes one underscore in the fallback although it is two bytes, C3 A9, in the encoded
  // form.
  EXPECT_EQ(ContentDisposition("inline", "Relevé 100%.pdf"),
            "inline; filename=\"Relev_ 100_.pdf\"; filename*=UTF-8''Relev%C3%A9%20100%25.pdf");
  // An empty name gets a default and no encoded form.
  EXPECT_EQ(ContentDisposition("inline", ""), "inline; filename=\"fichier\"");
}

}  // namespace
}  // namespace halovarde::storage
