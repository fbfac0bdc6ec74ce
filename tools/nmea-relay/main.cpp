// nmea-relay: runs on board beside the transponder. Reads NMEA 0183 lines from its TCP or UDP
// feed, a serial port or a recording, stamps each with its receive time (a TAG block), buffers
// them on disk and posts them in order to the service's ingest, batch by batch, each under its
// own Idempotency-Key, until the service acknowledged it. Offline, the buffer grows; back online,
// it drains in order.
//
//   nmea-relay --service URL --key-file FILE (--tcp HOST:PORT | --udp PORT | --serial DEV [--baud N]
//              | --replay FILE) [--spool DIR] [--batch LINES] [--interval MS]
//
// The key is read from --key-file or the HALOVARDE_INGEST_KEY environment variable, never from
// the command line (which other users of the machine can read).
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "tools/nmea-relay/spool.h"

namespace {

using namespace halovarde::relay;
using Clock = std::chrono::system_clock;

// The source loops, the drain wait in main and SendLoop check this flag between waits, so a stop
// takes effect once the current poll, sleep or request ends.
std::atomic<bool> g_stop{false};

struct Options {
  std::string service, key, tcp, udp, serial, replay;
  int baud = 38400;
  std::string spool = "relay-spool";
  std::size_t batch = 500;
  // The sender's sleep when the spool has nothing to send; the wait after a failed post is
  // separate and starts at one second.
  int interval_ms = 2000;
};

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

[[noreturn]] void Usage(const std::string& error) {
  std::cerr << "nmea-relay: " << error << "\n"
            << "usage: nmea-relay --service URL --key-file FILE (--tcp HOST:PORT | --udp PORT | --serial DEV "
               "[--baud N] | --replay FILE) [--spool DIR] [--batch LINES] [--interval MS]\n";
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i onto the value, so the loop's own increment then lands on the next option. An option
    // at the very end has no value and ends the program through Usage.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--service") o.service = value();
    else if (a == "--key-file") {
      // Only the first line is the key, so a line end in the file does not get into the
      // Authorization header. A file that cannot be read leaves the key empty, and the environment
      // variable is tried below.
      std::ifstream in(value());
      std::getline(in, o.key);
    } else if (a == "--tcp") o.tcp = value();
    else if (a == "--udp") o.udp = value();
    else if (a == "--serial") o.serial = value();
    else if (a == "--baud") o.baud = std::stoi(value());
    else if (a == "--replay") o.replay = value();
    else if (a == "--spool") o.spool = value();
    else if (a == "--batch") o.batch = static_cast<std::size_t>(std::stoul(value()));
    else if (a == "--interval") o.interval_ms = std::stoi(value());
    else Usage("unknown argument " + a);
  }
  if (o.key.empty())
    if (const char* env = std::getenv("HALOVARDE_INGEST_KEY")) o.key = env;
  if (o.service.empty() || o.key.empty()) Usage("--service and a key are required");
  // Each test counts as 0 or 1, so the sum is the number of sources given: --tcp with --udp makes
  // 2 and is turned down, as is 0.
  if ((!o.tcp.empty()) + (!o.udp.empty()) + (!o.serial.empty()) + (!o.replay.empty()) != 1)
    Usage("exactly one source is required");
  while (!o.service.empty() && o.service.back() == '/') o.service.pop_back();
  return o;
}

// ---- Sources: each hands complete lines to `sink` until stopped ----

class LineSplitter {
 public:
  // A line may be spread over several reads, so its beginning waits in partial_ between calls.
  // Feeding "ab\nc" and then "d\r\n" hands on "ab" and "cd"; the \n after the \r finds partial_
  // empty and produces no blank line.
  template <typename Sink>
  void Feed(const char* data, std::size_t n, Sink&& sink) {
    for (std::size_t i = 0; i < n; ++i) {
      char c = data[i];
      if (c == '\n' || c == '\r') {
        if (!partial_.empty()) sink(std::move(partial_));
        // The sink may have moved the string away, which leaves its content unspecified; clearing
        // makes it empty again for the next line.
        partial_.clear();
      } else if (partial_.size() < 1024) {
        // Bytes beyond 1024 are dropped until the next line end, which bounds the memory a feed
        // without line ends can take. The shortened line is still handed on.
        partial_.push_back(c);
      }
    }
  }

 private:
  std::string partial_;
};

// Returns when the source ends or fails, and the caller closes the descriptor and opens a new one.
// The splitter lives only as long as this call, so a half line from one connection is not joined
// to the first bytes of the next.
template <typename Sink>
void ReadFd(int fd, Sink&& sink) {
  LineSplitter split;
  char buf[4096];
  while (!g_stop) {
    pollfd p{fd, POLLIN, 0};
    // The half-second timeout lets the loop notice g_stop on a silent feed. A timeout and an
    // interrupting signal both just go round again.
    int r = ::poll(&p, 1, 500);
    if (r < 0 && errno != EINTR) return;
    if (r <= 0) continue;
    auto n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return;
    split.Feed(buf, static_cast<std::size_t>(n), sink);
  }
}

int ConnectTcp(const std::string& host_port) {
  // Splitting at the last colon keeps those of an IPv6 host: "::1:4001" gives host "::1" and port
  // "4001".
  auto colon = host_port.rfind(':');
  if (colon == std::string::npos) return -1;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host_port.substr(0, colon).c_str(), host_port.substr(colon + 1).c_str(), &hints, &res) != 0)
    return -1;
  int fd = -1;
  // Tries the resolved addresses in turn. A socket that fails to connect is closed and fd goes
  // back to -1, which keeps the loop going; if none connects, -1 is the result.
  for (auto* a = res; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) ::close(fd), fd = -1;
  }
  ::freeaddrinfo(res);
  return fd;
}

int OpenUdp(const std::string& port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
  // Binds to all local IPv4 addresses, so datagrams arrive whichever interface they come in on.
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  return fd;
}

// termios wants its own constants, not plain numbers. A rate that is not listed here falls back to
// 38400.
speed_t Baud(int baud) {
  switch (baud) {
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B38400;
  }
}

int OpenSerial(const std::string& device, int baud) {
  // O_NOCTTY keeps the device from becoming the relay's controlling terminal.
  int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY);
  if (fd < 0) return -1;
  termios t{};
  // A device without terminal settings fails this call and is read as it is.
  if (::tcgetattr(fd, &t) == 0) {
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, Baud(baud));
    // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

// A recording played at its own pace from now: each line's TAG time moved to now.
template <typename Sink>
void Replay(const std::string& file, Sink&& sink) {
  std::ifstream in(file);
  std::string line;
  std::optional<std::int64_t> shift;
  auto start = NowMs();
  while (!g_stop && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto at = StampOf(line);
    // A line without a receive time cannot be placed in the playback and is left out.
    if (!at) continue;
    // The first stamped line fixes the shift for the whole recording, so the gaps between lines
    // stay. Stamps of 1000 s and 1010 s in a playback started at 5000 s come out at 5000 s and
    // 5010 s.
    if (!shift) shift = start - *at;
    while (!g_stop && *at + *shift > NowMs()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sink(Restamp(line, *shift));
  }
}

// ---- Sending ----

struct Reply {
  long status = 0;
  bool transport_ok = false;
};

Reply Post(const Options& o, const Batch& b) {
  CURL* curl = curl_easy_init();
  std::string body = BatchBody(b.lines);
  std::string auth = "Authorization: Bearer " + o.key;
  std::string idem = "Idempotency-Key: " + b.id;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, auth.c_str());
  headers = curl_slist_append(headers, idem.c_str());
  std::string url = o.service + "/api/ingest/nmea";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps only the pointer to the body, so the string has to live until the transfer is
  // over; the header list likewise is freed only afterwards.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  // Limits the whole request, and with it how long a stop may have to wait for the sender.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  // Discards the answer's body, which libcurl would otherwise print to standard output. The plus
  // turns the lambda into a plain function pointer, as the variadic call needs.
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
  Reply r;
  r.transport_ok = curl_easy_perform(curl) == CURLE_OK;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return r;
}

// Runs on its own thread. The lock is held for Next and Commit but not during Post, so the reader
// can go on appending while a request is under way.
void SendLoop(const Options& o, Spool& spool, std::mutex& mu) {
  int backoff_ms = 1000;
  while (!g_stop) {
    std::optional<Batch> batch;
    {
      std::lock_guard lock(mu);
      batch = spool.Next(o.batch);
    }
    if (!batch) {
      std::this_thread::sleep_for(std::chrono::milliseconds(o.interval_ms));
      continue;
    }
    auto reply = Post(o, *batch);
    bool done = reply.transport_ok && reply.status >= 200 && reply.status < 300;
    // A batch the service refuses as such (bad lines, too large) would be refused forever.
    bool refused = reply.transport_ok && (reply.status == 400 || reply.status == 413 || reply.status == 422);
    if (refused) std::cerr << "nmea-relay: batch " << batch->id << " refused (" << reply.status << "), skipped\n";
    // Both outcomes move the offset past the batch and reset the wait. Anything else, such as a
    // timeout or a 500, commits nothing, and the next round reads from the same offset.
    if (done || refused) {
      std::lock_guard lock(mu);
      spool.Commit(*batch);
      backoff_ms = 1000;
      continue;
    }
    // The lines stay in the spool. The key is read once at startup, so a corrected one takes
    // effect only after a restart.
    if (reply.status == 401) std::cerr << "nmea-relay: the ingest key is refused\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(backoff_ms));
    // Repeated failures wait 1, 2, 4, 8, 16 and 32 seconds, then 60 each time, since 64 is cut to
    // the limit.
    backoff_ms = std::min(backoff_ms * 2, 60'000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o = Parse(argc, argv);
  std::signal(SIGINT, [](int) { g_stop = true; });
  std::signal(SIGTERM, [](int) { g_stop = true; });
  // Done before the sender thread starts, as libcurl's global setup should run while there is a
  // single thread.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Spool spool(o.spool);
  std::mutex mu;
  // Only the main thread touches this list; the mutex is there for the spool, which the sender
  // uses too.
  std::vector<std::string> pending;
  auto flush = [&] {
    std::lock_guard lock(mu);
    spool.Append(pending);
    pending.clear();
  };
  auto last_flush = NowMs();
  auto sink = [&](std::string line) {
    // Replayed lines already carry their shifted time; live ones get the time of arrival.
    pending.push_back(o.replay.empty() ? Stamp(line, NowMs()) : std::move(line));
    // Groups lines to save disk writes: at 100 lines, or when one arrives more than 500 ms after
    // the last flush.
    if (pending.size() >= 100 || NowMs() - last_flush > 500) flush(), last_flush = NowMs();
  };
  std::thread sender([&] { SendLoop(o, spool, mu); });
  if (!o.replay.empty()) {
    Replay(o.replay, sink);
  } else {
    while (!g_stop) {
      int fd = !o.tcp.empty() ? ConnectTcp(o.tcp) : !o.udp.empty() ? OpenUdp(o.udp) : OpenSerial(o.serial, o.baud);
      if (fd < 0) {
        std::cerr << "nmea-relay: source unavailable, retrying\n";
        std::this_thread::sleep_for(std::chrono::seconds(2));
        continue;
      }
      ReadFd(fd, sink);
      ::close(fd);
      // Reconnecting may take long, so lines still held in memory go to disk first.
      flush();
    }
  }
  // Has to come before the drain loop, which would otherwise find the spool empty while the
  // recording's last lines are still in memory.
  flush();
  // A recording played to its end: let the sender drain the buffer before stopping.
  while (!o.replay.empty() && !g_stop) {
    {
      std::lock_guard lock(mu);
      if (spool.pending_bytes() == 0) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // After a finished recording nothing else has set the flag, and the sender ends only through it.
  // The join comes before the curl cleanup because the sender may still be in a request.
  g_stop = true;
  sender.join();
  curl_global_cleanup();
  return 0;
}
