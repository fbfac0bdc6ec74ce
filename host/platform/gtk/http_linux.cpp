// Linux form of platform/http.h: libcurl.
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/http.h"

namespace halovarde::platform {
namespace {

// Runs one blocking libcurl transfer on a handle made for that call and gathers the reply into an
// HttpAnswer. While curl_easy_perform runs, curl passes body chunks and header lines to the
// callbacks, which append to that answer, and polls the stop token through AbortOnStop. A curl
// failure becomes a std::runtime_error, whereas an HTTP error status such as 404 is returned in
// the answer.
std::size_t CollectBody(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

std::size_t CollectHeader(char* data, std::size_t size, std::size_t n, void* out) {
  std::string_view line(data, size * n);
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    // "Content-Type: text/html" with its line ending is stored as "content-type" and "text/html";
    // a repeated name gets a further entry.
    static_cast<HttpAnswer*>(out)->headers.emplace_back(std::move(name), std::string(value));
  }
  // Any other count makes curl fail the transfer, so lines without a colon, such as the status
  // line, also count as consumed.
  return size * n;
}

// Aborts the transfer once a stop is requested (curl calls it at least once a second).
int AbortOnStop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

}  // namespace

const char* const kHttpAborted = curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK);

HttpAnswer HttpExchange(const HttpRequest& request, std::stop_token stop) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw std::runtime_error("HTTP indisponible");
  HttpAnswer answer;
  curl_slist* request_headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    request_headers = curl_slist_append(request_headers, (name + ": " + value).c_str());
  }
  // curl keeps only the pointer to this list, so it must live until the transfer ends; the guard
  // also frees it when an exception is thrown.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_guard(request_headers, curl_slist_free_all);
  curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, request.method.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, request_headers);
  // curl skips the progress callback unless this is 0, and a stop request would then go unnoticed.
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, AbortOnStop);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &stop);
  if (request.body) {
    // curl does not copy these bytes, so the body must stay unchanged until perform returns; the
    // explicit size lets it contain zero bytes.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, request.body->c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body->size()));
  }
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &answer);
  if (CURLcode rc = curl_easy_perform(curl.get()); rc != CURLE_OK) throw std::runtime_error(curl_easy_strerror(rc));
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

}  // namespace halovarde::platform
