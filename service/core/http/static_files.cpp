/*
 * Answers requests for a client's files from one root folder, keeping small files and their
 * compressed copies in memory. Serve asks Load for an entry; Load consults the two maps in Cache,
 * calls Resolve when the request path is not freshly known, and rereads a file when its time or
 * size has changed. Serve then picks a coding, compares ETags and fills the response. Threads
 * share the cache: its mutex guards the maps, while disk work happens outside the lock.
 */
#include "core/http/static_files.h"

#include "core/http/page_policy.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "core/http/api_error.h"
#include "core/http/mime.h"

namespace halovarde::http {
namespace fs = std::filesystem;
namespace {

constexpr std::uintmax_t kInMemoryFileLimit = 8 * 1024 * 1024;
// Within this window a cached entry is returned without touching the disk, so a changed file can
// be served stale for about a second.
constexpr auto kRecheckAfter = std::chrono::seconds(1);
// Request paths remembered with the file they resolved to (client routes are many).
constexpr std::size_t kMaxResolved = 4096;

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Returns null on failure, including a file that shrank after its size was taken. An empty file
// gives an empty string, not null, which matters because a null identity means "too large".
std::shared_ptr<const std::string> ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_shared<std::string>();
  std::error_code ec;
  bytes->resize(fs::file_size(p, ec));
  if (ec || !in.read(bytes->data(), static_cast<std::streamsize>(bytes->size()))) return nullptr;
  return bytes;
}

// Compares weakly by dropping W/ from each listed tag: the list W/"5-9", "7-1" matches the tag
// "5-9". An empty list matches nothing.
bool EtagListed(std::string_view list, const std::string& etag) {
  std::size_t start = 0;
  while (start <= list.size()) {
    auto end = list.find(',', start);
    std::string item = Trim(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (item.rfind("W/", 0) == 0) item.erase(0, 2);
    if (item == "*" || item == etag) return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

// A positive q only makes a coding acceptable; it does not rank it. With both copies present,
// "gzip;q=1, br;q=0.1" still gives brotli, and an empty header gives identity.
ContentCoding ChooseCoding(std::string_view accept, bool have_brotli, bool have_gzip) {
  std::optional<double> br, gzip, any;
  std::size_t start = 0;
  while (start < accept.size()) {
    auto end = accept.find(',', start);
    std::string_view item = accept.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    auto semi = item.find(';');
    std::string name = Lower(Trim(item.substr(0, semi)));
    double q = 1;
    if (semi != std::string_view::npos) {
      std::string param = Lower(Trim(item.substr(semi + 1)));
      if (param.rfind("q=", 0) == 0) q = std::atof(param.c_str() + 2);
    }
    if (name == "br") br = q;
    else if (name == "gzip" || name == "x-gzip") gzip = q;
    else if (name == "*") any = q;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // The wildcard counts only for codings not named: "br;q=0, *" refuses brotli but allows gzip.
  auto accepted = [&](const std::optional<double>& named) { return named ? *named > 0 : any && *any > 0; };
  if (have_brotli && accepted(br)) return ContentCoding::kBrotli;
  if (have_gzip && accepted(gzip)) return ContentCoding::kGzip;
  return ContentCoding::kIdentity;
}

// One file as last read, with its compressed copies. Large files are sent from disk instead.
struct StaticFiles::Entry {
  fs::path path;
  fs::file_time_type modified;
  std::uintmax_t size = 0;
  std::string content_type, etag;
  // A null identity marks a file over the memory limit; a null brotli or gzip means there is no
  // usable copy.
  std::shared_ptr<const std::string> identity, brotli, gzip;
  // Steady-clock ticks of the last disk check. Mutable and atomic because threads update it on a
  // shared const entry without holding the cache lock.
  mutable std::atomic<std::chrono::steady_clock::rep> checked{0};
};

struct StaticFiles::Cache {
  std::shared_mutex mu;
  std::unordered_map<std::string, std::pair<fs::path, std::chrono::steady_clock::time_point>> resolved;
  // Keyed by file, not request path, so many client routes share one index.html entry.
  std::unordered_map<std::string, std::shared_ptr<const Entry>> files;
};

StaticFiles::StaticFiles(fs::path root, const std::vector<std::string>& connect_sources)
    : policy_(PageContentSecurityPolicy(connect_sources)), cache_(std::make_shared<Cache>()) {
  std::error_code ec;
  // Candidate compares against this canonical form. If the folder cannot be resolved, root_ stays
  // empty and every request ends as not found.
  if (!root.empty()) root_ = fs::canonical(root, ec);
  if (ec) root_.clear();
}

std::optional<fs::path> StaticFiles::Candidate(const std::string& relative) const {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(root_ / relative, ec);
  if (ec) return std::nullopt;
  // Compares whole path components after links are resolved, so /srv/app does not accept
  // /srv/app2/x.
  auto [r, _] = std::mismatch(root_.begin(), root_.end(), p.begin(), p.end());
  if (r != root_.end()) return std::nullopt;  // escaped the folder
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  return p;
}

// For "/about" this tries about, about.html and about/index.html, then the root index.html.
// Unknown and refused paths get that page too, so client routes work on reload.
std::optional<fs::path> StaticFiles::Resolve(const std::string& path) const {
  if (root_.empty()) return std::nullopt;
  // Leading slashes must go, since joining an absolute path to root_ would replace root_.
  std::string rel = path;
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  bool unsafe = rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos;
  if (!unsafe) {
    for (const auto& part : fs::path(rel))
      if (part == "..") unsafe = true;
  }
  if (!unsafe && !rel.empty()) {
    for (const std::string& candidate : {rel, rel + ".html", rel + "/index.html"})
      if (auto p = Candidate(candidate)) return p;
  }
  return Candidate("index.html");
}

std::shared_ptr<const StaticFiles::Entry> StaticFiles::Load(const std::string& path) const {
  auto now = std::chrono::steady_clock::now();
  auto fresh = [&](std::chrono::steady_clock::time_point checked) { return now - checked < kRecheckAfter; };
  std::optional<fs::path> file;
  {
    std::shared_lock lock(cache_->mu);
    if (auto it = cache_->resolved.find(path); it != cache_->resolved.end() && fresh(it->second.second)) {
      auto f = cache_->files.find(it->second.first.string());
      if (f != cache_->files.end() && fresh(std::chrono::steady_clock::time_point(
                                          std::chrono::steady_clock::duration(f->second->checked.load()))))
        return f->second;
      // The path is still fresh but its entry is not: skip Resolve and only check the file again.
      file = it->second.first;
    }
  }
  if (!file) file = Resolve(path);
  if (!file) return nullptr;

  std::error_code ec;
  auto modified = fs::last_write_time(*file, ec);
  auto size = fs::file_size(*file, ec);
  if (ec) return nullptr;
  std::shared_ptr<const Entry> current;
  {
    std::unique_lock lock(cache_->mu);
    // Dropping the whole map bounds memory simply; forgotten paths are resolved again on demand.
    if (cache_->resolved.size() >= kMaxResolved) cache_->resolved.clear();
    cache_->resolved[path] = {*file, now};
    if (auto f = cache_->files.find(file->string()); f != cache_->files.end()) current = f->second;
  }
  // Unchanged time and size keep the entry, compressed copies included; those are looked for only
  // when an entry is built.
  if (current && current->modified == modified && current->size == size) {
    current->checked = now.time_since_epoch().count();
    return current;
  }

  auto entry = std::make_shared<Entry>();
  entry->path = *file;
  entry->modified = modified;
  entry->size = size;
  entry->content_type = MimeTypeForPath(file->string());
  entry->etag = "\"" + std::to_string(size) + "-" +
                std::to_string(static_cast<std::uint64_t>(modified.time_since_epoch().count())) + "\"";
  if (size <= kInMemoryFileLimit) {
    entry->identity = ReadWhole(*file);
    if (!entry->identity) return nullptr;
    // A compressed copy older than its file is left over from an earlier build.
    auto sibling = [&](const char* suffix) -> std::shared_ptr<const std::string> {
      fs::path p = file->string() + suffix;
      std::error_code sec;
      if (!fs::is_regular_file(p, sec) || fs::last_write_time(p, sec) < modified || sec) return nullptr;
      return ReadWhole(p);
    };
    entry->brotli = sibling(".br");
    entry->gzip = sibling(".gz");
  }
  entry->checked = now.time_since_epoch().count();
  std::unique_lock lock(cache_->mu);
  // Threads that loaded the same file together each store an entry and the last one stays;
  // responses using a replaced entry keep it alive through their pointer.
  cache_->files[file->string()] = entry;
  return entry;
}

Response StaticFiles::Serve(const std::string& path, std::string_view accept_encoding,
                            std::string_view if_none_match) const {
  auto entry = Load(path);
  if (!entry) throw ApiError::NotFound();
  Response r;
  // A missing asset falls back to index.html, which must not be cached for a year under the
  // asset's address.
  bool hashed = path.rfind("/assets/", 0) == 0 && entry->path.filename() != "index.html";
  r.SetHeader("Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache");
  AddPageSecurityHeaders(r, policy_);
  r.content_type = entry->content_type;
  // Returns before the ETag is set, so large files get neither 304 answers nor compression.
  if (!entry->identity) {  // too large to keep: sent from disk
    r.file = entry->path;
    return r;
  }
  bool varies = entry->brotli || entry->gzip;
  auto coding = ChooseCoding(accept_encoding, entry->brotli != nullptr, entry->gzip != nullptr);
  std::string etag = entry->etag;
  // Each coding has different bytes and needs its own tag; the suffix goes inside the closing
  // quote, turning "5-900" into "5-900-br".
  if (coding != ContentCoding::kIdentity) etag.insert(etag.size() - 1, coding == ContentCoding::kBrotli ? "-br" : "-gz");
  r.SetHeader("ETag", etag);
  // Sent even when identity is chosen, so a shared cache does not hand one client's coding to
  // another.
  if (varies) r.SetHeader("Vary", "Accept-Encoding");
  if (!if_none_match.empty() && EtagListed(if_none_match, etag)) {
    r.status = 304;
    r.content_type.clear();
    return r;
  }
  if (coding == ContentCoding::kBrotli) r.SetHeader("Content-Encoding", "br");
  if (coding == ContentCoding::kGzip) r.SetHeader("Content-Encoding", "gzip");
  r.shared_body = coding == ContentCoding::kBrotli ? entry->brotli
                  : coding == ContentCoding::kGzip ? entry->gzip
                                                   : entry->identity;
  return r;
}

}  // namespace halovarde::http
