/*
 * Speaks the client side of a WebSocket over a loopback socket: it performs the handshake, sends
 * masked text frames, and reads incoming frames only to discard them. Connect must succeed before
 * there is a client to send with, and DrainAndClose ends its use by closing the socket. The frame
 * functions work on plain bytes or a ByteReader, so they need no real connection.
 */
#include "veli/websocket.h"

#include <sodium.h>

#include "veli/devtools_http.h"

namespace halovarde::veli {
namespace {

// A Read may return fewer bytes than asked for, hence the loop. False means the stream ended
// first, even if part of the bytes had arrived.
bool ReadExact(ByteReader& in, std::uint8_t* buf, std::size_t n) {
  while (n > 0) {
    std::size_t got = in.Read(buf, n);
    if (got == 0) return false;
    buf += got;
    n -= got;
  }
  return true;
}

}  // namespace

std::string EncodeTextFrame(std::string_view payload, const std::array<std::uint8_t, 4>& mask) {
  std::string frame;
  // 14 is the largest overhead: 2 bytes of header, 8 of extended length and 4 of mask.
  frame.reserve(payload.size() + 14);
  frame.push_back(static_cast<char>(0x81));
  const std::uint64_t n = payload.size();
  if (n <= 125) {
    frame.push_back(static_cast<char>(0x80 | n));
  } else if (n <= 0xFFFF) {
    // The length follows in network byte order: 300 is sent as 126, 0x01, 0x2C.
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>((n >> 8) & 0xFF));
    frame.push_back(static_cast<char>(n & 0xFF));
  } else {
    frame.push_back(static_cast<char>(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((n >> shift) & 0xFF));
  }
  for (std::uint8_t m : mask) frame.push_back(static_cast<char>(m));
  for (std::size_t i = 0; i < payload.size(); ++i) {
    frame.push_back(static_cast<char>(static_cast<std::uint8_t>(payload[i]) ^ mask[i % 4]));
  }
  return frame;
}

std::optional<FrameHeader> ReadFrameHeader(ByteReader& in) {
  std::uint8_t head[2];
  if (!ReadExact(in, head, 2)) return std::nullopt;
  FrameHeader h;
  h.fin = head[0] & 0x80;
  h.opcode = head[0] & 0x0F;
  h.masked = head[1] & 0x80;
  h.length = head[1] & 0x7F;
  if (h.length == 126 || h.length == 127) {
    std::uint8_t ext[8];
    const std::size_t n = h.length == 126 ? 2 : 8;
    if (!ReadExact(in, ext, n)) return std::nullopt;
    // The marker 126 or 127 is cleared before the real length is built up, high byte first: 0x01,
    // 0x2C gives 300.
    h.length = 0;
    for (std::size_t i = 0; i < n; ++i) h.length = (h.length << 8) | ext[i];
  }
  if (h.masked) {
    std::uint8_t key[4];
    // The key is read only to move the stream on to the payload; its value is not kept.
    if (!ReadExact(in, key, 4)) return std::nullopt;
  }
  return h;
}

void DrainFrames(ByteReader& in) {
  try {
    std::uint8_t buf[8192];
    while (auto header = ReadFrameHeader(in)) {
      if (header->opcode == 8) return;
      for (std::uint64_t left = header->length; left > 0;) {
        // The minimum is taken in 64 bits before narrowing, so a huge length cannot wrap. A
        // 20000-byte payload takes at least three reads: 8192, 8192 and 3616.
        std::size_t got = in.Read(buf, static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buf)));
        if (got == 0) return;
        left -= got;
      }
    }
  } catch (const VeliError&) {
    // A read error ends the session like a close frame.
  }
}

WebSocketClient WebSocketClient::Connect(std::uint16_t port, std::string_view path) {
  Socket s = Socket::ConnectLoopback(port);
  // A browser that never answers the handshake must not hold the command forever; the
  // connection then drains without a time-out.
  s.SetReceiveTimeout(kHttpReceiveTimeoutMs);
  s.WriteAll("GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
             "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + std::string(kHandshakeKey) +
             "\r\nSec-WebSocket-Version: 13\r\n\r\n");
  const std::string answer = ReadHeaderBlock(s, kMaxHeaderBytes, kWsHeaderTooLong);
  if (answer.compare(0, 12, "HTTP/1.1 101") != 0) throw VeliError(kWsRefused);
  s.SetReceiveTimeout(0);
  return WebSocketClient(std::move(s));
}

void WebSocketClient::SendText(std::string_view payload) {
  std::array<std::uint8_t, 4> mask;
  randombytes_buf(mask.data(), mask.size());
  socket_.WriteAll(EncodeTextFrame(payload, mask));
}

void WebSocketClient::DrainAndClose(std::stop_token stop) {
  {
    // If a stop was already requested, the callback runs at once and the drain ends quickly. The
    // inner block destroys the callback before Close, and that destruction waits for a callback
    // running on another thread, so Shutdown never meets a closed socket.
    std::stop_callback on_stop(stop, [this] { socket_.Shutdown(); });
    DrainFrames(socket_);
  }
  socket_.Close();
}

}  // namespace halovarde::veli
