/*
 * Runs one HTTP exchange per call through libcurl and turns its outcome into a Response. Send
 * attaches an Exchange to the curl handle; while curl runs, OpenSocket judges the address of a
 * connection before it is opened, OnHeader collects header lines and OnBody takes the body. A
 * callback that stops the transfer leaves a flag in the Exchange, and Send reads those flags
 * before it looks at curl's own error code. The address ranges serve both the connection guard and
 * CheckPublicUrl, which judges the text of a URL without resolving names.
 */
#include "core/outbound/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <boost/asio/ip/address.hpp>
#include <boost/url/parse.hpp>
#include <memory>
#include <mutex>

namespace halovarde::outbound {
namespace ip = boost::asio::ip;
namespace {

// curl_global_init has to run before other curl calls; the once_flag keeps it to one run however
// many Clients are built, even from several threads.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// `base` is in host byte order, and `bits` says how many leading bits of an address must equal it.
struct Range4 {
  std::uint32_t base;
  int bits;
};
// Puts the first octet in the highest byte, as address_v4::to_uint does: V4(10, 0, 0, 0) is
// 0x0A000000.
constexpr std::uint32_t V4(int a, int b, int c, int d) {
  return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | std::uint32_t(d);
}
// Keep the array size equal to the number of entries: a larger size would add zero-filled entries,
// whose 0 bits match every IPv4 address.
constexpr std::array<Range4, 16> kInternal4 = {{
    {V4(0, 0, 0, 0), 8},      {V4(10, 0, 0, 0), 8},     {V4(100, 64, 0, 0), 10},  {V4(127, 0, 0, 0), 8},
    {V4(169, 254, 0, 0), 16}, {V4(172, 16, 0, 0), 12},  {V4(192, 0, 0, 0), 24},   {V4(192, 0, 2, 0), 24},
    {V4(192, 88, 99, 0), 24}, {V4(192, 168, 0, 0), 16}, {V4(198, 18, 0, 0), 15},  {V4(198, 51, 100, 0), 24},
    {V4(203, 0, 113, 0), 24}, {V4(224, 0, 0, 0), 4},    {V4(240, 0, 0, 0), 4},    {V4(255, 255, 255, 255), 32},
}};

bool InRange4(std::uint32_t a, std::uint32_t base, int bits) {
  // Shifting a 32-bit value by 32 is undefined, so 0 bits gets its own mask, which matches every
  // address.
  std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
  return (a & mask) == (base & mask);
}

bool Internal4(const ip::address_v4& a) {
  std::uint32_t v = a.to_uint();
  return std::any_of(kInternal4.begin(), kInternal4.end(), [&](const Range4& r) { return InRange4(v, r.base, r.bits); });
}

// Reads four bytes of an IPv6 address as an IPv4 one: from offset 12 for the mapped and NAT64
// forms, from offset 2 for 6to4.
ip::address_v4 Embedded4(const ip::address_v6::bytes_type& b, int offset) {
  return ip::address_v4(ip::address_v4::bytes_type{b[offset], b[offset + 1], b[offset + 2], b[offset + 3]});
}

// IPv6 forms that carry an IPv4 address are judged by that address, so 64:ff9b::a00:1 counts as
// internal because it stands for 10.0.0.1.
bool Internal6(const ip::address_v6& a) {
  auto b = a.to_bytes();
  if (a.is_unspecified() || a.is_loopback() || a.is_multicast() || a.is_link_local() || a.is_site_local()) return true;
  if (a.is_v4_mapped()) return Internal4(Embedded4(b, 12));
  bool zero96 = std::all_of(b.begin(), b.begin() + 12, [](unsigned char c) { return c == 0; });
  if (zero96) return true;  // IPv4-compatible (deprecated) and the rest of ::/96
  // The mask drops the lowest bit of the first byte, so both fc and fd match.
  if ((b[0] & 0xfe) == 0xfc) return true;                                       // fc00::/7 unique local
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8) return true;  // 2001:db8::/32
  if (b[0] == 0x01 && b[1] == 0x00 && std::all_of(b.begin() + 2, b.begin() + 8, [](unsigned char c) { return c == 0; }))
    return true;  // 100::/64 discard
  bool nat64 = b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b &&
               std::all_of(b.begin() + 4, b.begin() + 12, [](unsigned char c) { return c == 0; });
  if (nat64) return Internal4(Embedded4(b, 12));
  // Bytes 2 to 5 hold the IPv4 address: 2002:a00:1:: carries 10.0.0.1.
  if (b[0] == 0x20 && b[1] == 0x02) return Internal4(Embedded4(b, 2));  // 6to4
  return false;
}

// Accepts literal addresses only and never resolves a name; the error_code overload turns a bad
// text into an empty result instead of an exception.
std::optional<ip::address> Parse(std::string_view text) {
  boost::system::error_code ec;
  auto a = ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  return a;
}

// Expects a '/' in the entry, which EntryMatches has checked. An IPv4 block never contains an IPv6
// address, nor the reverse.
bool CidrContains(std::string_view cidr, const ip::address& a) {
  auto slash = cidr.find('/');
  auto base = Parse(cidr.substr(0, slash));
  int bits = std::atoi(std::string(cidr.substr(slash + 1)).c_str());
  if (!base) return false;
  if (base->is_v4() && a.is_v4()) return bits >= 0 && bits <= 32 && InRange4(a.to_v4().to_uint(), base->to_v4().to_uint(), bits);
  if (base->is_v6() && a.is_v6()) {
    auto x = a.to_v6().to_bytes(), y = base->to_v6().to_bytes();
    // Compares byte by byte until the prefix is used up. For /20 the first two bytes are compared
    // whole and the third with mask 0xf0, since 4 bits are left.
    for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
      unsigned char mask = bits >= 8 ? 0xff : static_cast<unsigned char>(0xff << (8 - bits));
      if ((x[i] & mask) != (y[i] & mask)) return false;
    }
    return true;
  }
  return false;
}

// "HOST", "HOST:PORT", "[V6]:PORT" or "V6".
bool EntryMatches(std::string_view entry, const ip::address& a, std::uint16_t port) {
  // A block carries no port, so it matches on every port.
  if (entry.find('/') != std::string_view::npos) return CidrContains(entry, a);
  std::string_view host = entry;
  // Stays empty when the entry names no port; the entry then matches on every port.
  std::optional<int> want_port;
  if (!entry.empty() && entry.front() == '[') {
    auto close = entry.find(']');
    if (close == std::string_view::npos) return false;
    host = entry.substr(1, close - 1);
    if (close + 1 < entry.size() && entry[close + 1] == ':') want_port = std::atoi(std::string(entry.substr(close + 2)).c_str());
  } else if (std::count(entry.begin(), entry.end(), ':') == 1) {
    // Exactly one colon means HOST:PORT. A bare IPv6 address has at least two, so it skips this
    // branch and is taken whole as the host.
    auto colon = entry.find(':');
    host = entry.substr(0, colon);
    want_port = std::atoi(std::string(entry.substr(colon + 1)).c_str());
  }
  // Compares parsed addresses, not text, so "::1" also matches "0:0:0:0:0:0:0:1". An entry that is
  // a host name does not parse and matches nothing.
  auto h = Parse(host);
  return h && *h == a && (!want_port || *want_port == port);
}

// State of one Send call, handed to the curl callbacks as their user pointer. It lives on Send's
// stack and borrows the request, policy and response, so it is valid only during that call.
struct Exchange {
  const Request* request;
  const Policy* policy;
  Response* response;
  // Counts bytes as curl hands them to OnBody, after any content decoding.
  std::size_t received = 0;
  bool blocked = false;
  bool too_large = false;
  bool aborted = false;
  std::string blocked_address;
};

// curl calls this with the resolved address it is about to connect to. Returning CURL_SOCKET_BAD
// makes that connection attempt fail.
curl_socket_t OpenSocket(void* clientp, curlsocktype, curl_sockaddr* address) {
  auto* ex = static_cast<Exchange*>(clientp);
  char text[INET6_ADDRSTRLEN] = {0};
  std::uint16_t port = 0;
  if (address->family == AF_INET) {
    auto* sin = reinterpret_cast<sockaddr_in*>(&address->addr);
    inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text);
    // The port arrives in network byte order, while the policy compares it in host order.
    port = ntohs(sin->sin_port);
  } else if (address->family == AF_INET6) {
    auto* sin6 = reinterpret_cast<sockaddr_in6*>(&address->addr);
    inet_ntop(AF_INET6, &sin6->sin6_addr, text, sizeof text);
    port = ntohs(sin6->sin6_port);
  } else {
    // An address of another family cannot be classified, so it is refused; blocked_address stays
    // empty and the error text then names no address.
    ex->blocked = true;
    return CURL_SOCKET_BAD;
  }
  if (IsInternalAddress(text) && !ex->policy->Allows(text, port)) {
    ex->blocked = true;
    ex->blocked_address = text;
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype, address->protocol);
}

// Returning fewer bytes than were received makes curl end the transfer with a write error; the
// flag set beforehand tells Send the reason.
std::size_t OnBody(char* data, std::size_t size, std::size_t n, void* userp) {
  auto* ex = static_cast<Exchange*>(userp);
  std::size_t len = size * n;
  ex->received += len;
  // The chunk that crosses the limit is dropped whole: with a limit of 10, chunks of 8 and 4 bytes
  // leave 8 in the body.
  if (ex->received > ex->request->max_response_bytes) {
    ex->too_large = true;
    return 0;
  }
  // With on_data set, response->body stays empty.
  if (ex->request->on_data) {
    if (!ex->request->on_data(std::string_view(data, len))) {
      ex->aborted = true;
      return 0;
    }
  } else {
    ex->response->body.append(data, len);
  }
  return len;
}

// curl passes one complete header line per call. Ignored lines must still return their full
// length, or curl would fail the transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t n, void* userp) {
  auto* ex = static_cast<Exchange*>(userp);
  std::string_view line(data, size * n);
  if (line.rfind("HTTP/", 0) == 0) {
    ex->response->headers.clear();  // a new response (after a redirect or 100-continue)
    return line.size();
  }
  auto colon = line.find(':');
  // The blank line that ends the headers, for one, has no colon.
  if (colon == std::string_view::npos) return line.size();
  std::string name(line.substr(0, colon));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
  // When a header is repeated, the last value replaces the earlier one.
  ex->response->headers[name] = std::string(value);
  return line.size();
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// A name such as "localhost" does not parse and gives false, which is why CheckPublicUrl tests
// such names itself.
bool IsInternalAddress(const std::string& text) {
  auto a = Parse(text);
  if (!a) return false;
  return a->is_v4() ? Internal4(a->to_v4()) : Internal6(a->to_v6());
}

bool Policy::Allows(const std::string& text, std::uint16_t port) const {
  auto a = Parse(text);
  if (!a) return false;
  return std::any_of(allow_.begin(), allow_.end(), [&](const std::string& e) { return EntryMatches(e, *a, port); });
}

std::optional<std::string> CheckPublicUrl(std::string_view url) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return "Adresse invalide.";
  std::string scheme(parsed->scheme());
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return "Seules les adresses http et https sont acceptées.";
  // host_address gives an IPv6 literal without its brackets, the form that IsInternalAddress can
  // parse.
  std::string host = parsed->host_address();
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  if (host.empty()) return "Adresse invalide.";
  if (parsed->has_userinfo()) return "Une adresse ne doit pas contenir d'identifiants.";
  // The suffixes are passed with their leading dot, so "nas.local" is refused while "mylocal" is
  // not.
  auto ends_with = [&](std::string_view s) { return host.size() >= s.size() && host.compare(host.size() - s.size(), s.size(), s) == 0; };
  if (host == "localhost" || ends_with(".localhost") || ends_with(".local") || ends_with(".internal") ||
      IsInternalAddress(host))
    return "Les adresses internes (réseau local, localhost) sont refusées.";
  return std::nullopt;
}

Client::Client(Policy policy) : policy_(std::move(policy)) { GlobalInit(); }

Response Client::Send(const Request& request) const {
  Response response;
  Exchange ex{&request, &policy_, &response};
  // Each call has its own handle, so no option or open connection carries over from one Send to
  // the next.
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    response.failure = Failure::kNetwork;
    response.error = "client HTTP indisponible";
    return response;
  }
  CURL* c = curl.get();
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // proxies from the environment would bypass the guard
  // Keeps curl from using signals for its time-outs, which does not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &ex);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  if (request.idle_timeout.count() > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl takes whole seconds here, so the value is rounded up: 1500 ms gives 2 and 200 ms gives
    // 1. Rounding down would give 0, which turns the check off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((request.idle_timeout.count() + 999) / 1000));
  }
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Halovarde/" HALOVARDE_VERSION);
  if (request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
  } else if (request.method != "GET") {
    // This changes only the method's name; the body, and for HEAD the absence of one, are set
    // separately below.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.method != "GET" && request.method != "HEAD") {
    // curl keeps this pointer without copying the data, so the request must stay unchanged until
    // the transfer ends. The explicit size lets the body hold zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  if (request.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const auto& [k, v] : request.headers) {
    // A line break in a name or value would start a header of its own, so such a header is left
    // out.
    if (k.find_first_of("\r\n:") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) continue;
    std::string line = k + ": " + v;
    // The append normally returns the same head pointer. Releasing it first keeps reset from
    // freeing the list it is about to hold.
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  }
  // A name with nothing after the colon removes the header curl would add itself; otherwise a
  // larger body could wait for a 100-continue answer.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  // Read even after a failure: it stays 0 when no response came, but may be 200 when the body was
  // cut off, so the status alone does not show success.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  if (rc == CURLE_OK) return response;
  // The flags come before the curl code, because a stop asked for by a callback reaches curl only
  // as a general write or connection error.
  if (ex.blocked) {
    response.failure = Failure::kBlockedAddress;
    response.error = "adresse interne refusée" + (ex.blocked_address.empty() ? "" : " (" + ex.blocked_address + ")");
  } else if (ex.too_large) {
    response.failure = Failure::kTooLarge;
    response.error = "réponse trop volumineuse";
  } else if (ex.aborted) {
    response.failure = Failure::kAborted;
    response.error = "interrompu";
  } else if (rc == CURLE_OPERATION_TIMEDOUT) {
    response.failure = Failure::kTimeout;
    response.error = "pas de réponse dans le délai";
  } else if (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT) {
    response.failure = Failure::kBadUrl;
    response.error = "adresse non prise en charge";
  } else {
    response.failure = Failure::kNetwork;
    // errbuf is empty when curl had no detail to give; the general text for the code is used then.
    response.error = *errbuf ? errbuf : curl_easy_strerror(rc);
  }
  return response;
}

}  // namespace halovarde::outbound
