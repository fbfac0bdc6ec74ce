// A minimal RFC 6455 client for the DevTools connection: client-to-server text frames (masked),
// and a reader that drains server frames until a close frame or an error.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "veli/socket.h"

namespace halovarde::veli {

inline constexpr const char* kWsHeaderTooLong = "en-tête WebSocket trop long";
inline constexpr const char* kWsRefused = "Edge a refusé la connexion DevTools";
// A fixed handshake key: 16 bytes in Base64 (the accept value is not checked).
inline constexpr std::string_view kHandshakeKey = "SGFsb3ZhcmRlVkVMSTIwMjY=";

// One text frame: FIN and opcode 1, the length in 7, 7+16 or 7+64 bits, the mask bit set, the
// masking key and the payload XOR-ed with it.
std::string EncodeTextFrame(std::string_view payload, const std::array<std::uint8_t, 4>& mask);

struct FrameHeader {
  bool fin = false;
  std::uint8_t opcode = 0;
  bool masked = false;
  std::uint64_t length = 0;
};

// Reads one frame header (2 bytes, the extended length, the masking key if any); nullopt at the
// end of the stream. Throws VeliError on a read error.
std::optional<FrameHeader> ReadFrameHeader(ByteReader& in);

// Reads and discards frames until a close frame, the end of the stream or a read error.
// Payloads are read in pieces of at most 8192 bytes. Never throws.
void DrainFrames(ByteReader& in);

class WebSocketClient {
 public:
  // Connects to 127.0.0.1:port and performs the opening handshake for `path`
  // ("/devtools/page/…"), waiting at most 3 s for the answer. Throws VeliError
  // (kWsHeaderTooLong, kWsRefused, or a socket error).
  static WebSocketClient Connect(std::uint16_t port, std::string_view path);

  // Sends one text message; throws VeliError with the system's text.
  void SendText(std::string_view payload);
  // Drains until the browser closes the connection or a stop is requested on `stop` (the socket
  // is then shut down from the requesting thread), then closes the socket. Never throws.
  void DrainAndClose(std::stop_token stop = {});
  Socket& socket() { return socket_; }

 private:
  explicit WebSocketClient(Socket s) : socket_(std::move(s)) {}
  Socket socket_;
};

}  // namespace halovarde::veli
