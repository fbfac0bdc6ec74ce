/*
 * Turns folders of files into one blob of brotli streams with an index in front, redoing only what
 * changed. PackFolders drives it: it lists the files, compares them with the manifest of the last
 * run, takes unchanged streams out of the old blob, compresses the rest on several threads and
 * writes blob and manifest. The comparison goes entry by entry, so it depends on both lists being
 * in path order, which ListEntries provides.
 */
#include "packer.h"

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bundle/bundle.h"
#include "bundle/bundle_format.h"

namespace fs = std::filesystem;

namespace halovarde::pack {
namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return std::move(ss).str();
}

void WriteFileAtomically(const fs::path& path, const std::string& bytes) {
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    // The flush is checked as well, because a full disk may show only when the buffered bytes are
    // written out.
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
      throw std::runtime_error("cannot write " + tmp.string());
    }
  }
  fs::rename(tmp, path);
}

// "<file>.br" and "<file>.gz" beside their file are the client build's compressed copies.
bool IsCompressedCopy(const fs::path& path) {
  auto ext = path.extension();
  if (ext != ".br" && ext != ".gz") return false;
  std::error_code ec;
  // Removing the last extension gives the original's name: "app.js.gz" is a copy only if "app.js"
  // lies beside it. A lone "data.gz" is packed as a file of its own.
  return fs::is_regular_file(fs::path(path).replace_extension(), ec);
}

std::optional<fs::path> BrotliCopyOf(const std::string& source) {
  fs::path copy = source + ".br";
  std::error_code ec;
  // A copy older than its source comes from an earlier state of the file and is passed over; equal
  // times are accepted.
  if (!fs::is_regular_file(copy, ec) || fs::last_write_time(copy, ec) < fs::last_write_time(source, ec) || ec)
    return std::nullopt;
  return copy;
}

std::string Compress(const std::string& data, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  // Goes in as the room available and comes back as the stream's real length, to which the buffer
  // is then cut.
  std::size_t out_size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &out_size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(out_size);
  return out;
}

// Writes the lowest byte first whatever the machine's own byte order: a 32-bit 258 becomes 02 01
// 00 00.
template <typename T>
void AppendLe(std::string& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

fs::path ManifestOf(const fs::path& out) {
  fs::path manifest = out;
  manifest += ".manifest";
  return manifest;
}

// The manifest of the previous pack (line: path \t source \t size \t mtime_ns), without content.
std::vector<PackedEntry> ReadManifest(const fs::path& out) {
  std::vector<PackedEntry> entries;
  std::ifstream in(ManifestOf(out));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    PackedEntry e;
    std::string size, mtime;
    if (!std::getline(fields, e.path, '\t') || !std::getline(fields, e.source, '\t') ||
        !std::getline(fields, size, '\t') || !std::getline(fields, mtime)) {
      // One incomplete line discards the whole list, which leads to a full pack instead of a
      // partly trusted one.
      return {};
    }
    e.size = std::stoull(size);
    e.mtime_ns = std::stoll(mtime);
    entries.push_back(std::move(e));
  }
  return entries;
}

// Size and time stand in for the content. The source counts too: when another folder starts to
// supply the same path, the file is packed again.
bool SameFile(const PackedEntry& a, const PackedEntry& b) {
  return a.path == b.path && a.source == b.source && a.size == b.size && a.mtime_ns == b.mtime_ns;
}

// The previous pack's entries with their compressed bytes, keyed by path; empty when unreadable
// (which only costs a full re-pack).
std::map<std::string, PackedEntry> ReadPrevious(const fs::path& out, std::vector<PackedEntry> manifest) {
  std::map<std::string, PackedEntry> previous;
  try {
    const std::string blob = ReadFile(out);
    auto table = bundle::AssetTable::Parse({reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size()});
    for (auto& e : manifest) {
      // A path the manifest names but the blob lacks is left out, so its file is compressed again.
      if (const auto* entry = table.Find(e.path)) {
        // Copies the bytes, since the blob they lie in is gone when this function returns.
        e.compressed.assign(reinterpret_cast<const char*>(entry->compressed.data()), entry->compressed.size());
        previous.emplace(e.path, std::move(e));
      }
    }
  } catch (const std::exception&) {
    previous.clear();
  }
  return previous;
}

std::string EncodeManifest(const std::vector<PackedEntry>& entries) {
  std::string out;
  for (const auto& e : entries) {
    out += e.path + '\t' + e.source + '\t' + std::to_string(e.size) + '\t' +
           std::to_string(e.mtime_ns) + '\n';
  }
  return out;
}

}  // namespace

// Goes by the ending of the lower-cased path, so "/img/A.PNG" gets quality 1 like ".png".
int QualityFor(const std::string& path) {
  static const char* kPrecompressed[] = {".pmtiles", ".woff2", ".woff", ".png", ".jpg", ".jpeg",
                                         ".gif", ".webp", ".gz", ".br", ".zip", ".pdf", ".mp3"};
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* ext : kPrecompressed) {
    if (lower.ends_with(ext)) return 1;
  }
  return 9;  // close to the densest setting for text, at a fraction of its time
}

std::vector<PackedEntry> ListEntries(const std::vector<fs::path>& folders) {
  std::map<std::string, PackedEntry> by_path;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) continue;
    // Resolving the folder makes the sources absolute and the same however the folder was spelled,
    // so they can be compared with the manifest's.
    const fs::path root = fs::canonical(folder);
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
      if (!it->is_regular_file() || IsCompressedCopy(it->path())) continue;
      PackedEntry e;
      // With root /b/dist, the file /b/dist/assets/app.js becomes "/assets/app.js", with forward
      // slashes on every platform.
      e.path = "/" + fs::relative(it->path(), root).generic_string();
      e.source = it->path().string();
      e.size = it->file_size();
      e.mtime_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       it->last_write_time().time_since_epoch()).count();
      // Assignment replaces an entry from an earlier folder, which is how the later one wins.
      by_path[e.path] = std::move(e);
    }
  }
  std::vector<PackedEntry> entries;
  entries.reserve(by_path.size());
  for (auto& [path, e] : by_path) entries.push_back(std::move(e));
  return entries;  // std::map keeps them sorted by path
}

// Writes the magic, the entry count, one index record per entry and then the streams. Offsets
// count from the first stream, not from the start of the blob: streams of 100 and 50 bytes get
// offsets 0 and 100.
std::string EncodeBlob(const std::vector<PackedEntry>& entries) {
  std::string out(bundle::kMagic);
  AppendLe<std::uint32_t>(out, static_cast<std::uint32_t>(entries.size()));
  std::uint64_t offset = 0;
  for (const auto& e : entries) {
    AppendLe<std::uint32_t>(out, static_cast<std::uint32_t>(e.path.size()));
    AppendLe<std::uint64_t>(out, offset);
    AppendLe<std::uint64_t>(out, e.compressed.size());
    AppendLe<std::uint64_t>(out, e.size);
    out += e.path;
    offset += e.compressed.size();
  }
  // Must follow the same order as the index loop, or the offsets would point into other files'
  // streams.
  for (const auto& e : entries) out += e.compressed;
  return out;
}

PackStats PackFolders(const std::vector<fs::path>& folders, const fs::path& out, unsigned threads) {
  std::vector<PackedEntry> entries = ListEntries(folders);
  std::error_code ec;
  // A manifest without its blob is ignored, since there would be no streams to reuse.
  std::vector<PackedEntry> manifest = fs::exists(out, ec) ? ReadManifest(out) : std::vector<PackedEntry>{};
  // Nothing changed: the blob is not even read.
  if (!manifest.empty() && manifest.size() == entries.size() &&
      std::equal(entries.begin(), entries.end(), manifest.begin(), SameFile)) {
    return PackStats{entries.size(), 0, false};
  }
  std::map<std::string, PackedEntry> previous = ReadPrevious(out, std::move(manifest));
  // Points into entries, which must not grow or be reordered until the threads are done.
  std::vector<PackedEntry*> todo;
  for (auto& e : entries) {
    auto it = previous.find(e.path);
    if (it != previous.end() && it->second.source == e.source && it->second.size == e.size &&
        it->second.mtime_ns == e.mtime_ns) {
      e.compressed = std::move(it->second.compressed);
    } else {
      todo.push_back(&e);
    }
  }
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto work = [&] {
    // The atomic counter gives each index to one thread only, so the entries themselves need no
    // lock.
    for (std::size_t i; (i = next++) < todo.size();) {
      try {
        PackedEntry& e = *todo[i];
        std::string data = ReadFile(e.source);
        // The file may have changed since it was listed; the recorded size then matches the bytes
        // actually read.
        e.size = data.size();
        // The build's own brotli copy is the same stream the service sends: taken as it is.
        auto copy = BrotliCopyOf(e.source);
        e.compressed = copy ? ReadFile(*copy) : Compress(data, QualityFor(e.path));
      } catch (...) {
        // An exception leaving a thread would end the program, so it is kept here and rethrown
        // after the joins. If several files fail, the last one stored is reported.
        std::lock_guard lock(failure_mutex);
        failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  // The calling thread works too, so one thread fewer is started, and no more than there are
  // files: 8 threads and 3 files start 2. A thread count of 0 is treated as 1.
  for (unsigned t = 1; t < std::max(1u, threads) && t < todo.size(); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  // Thrown before anything is written, so the previous blob and manifest stay as they were.
  if (failure) std::rethrow_exception(failure);

  fs::create_directories(out.parent_path(), ec);
  WriteFileAtomically(out, EncodeBlob(entries));
  // Written after the blob on purpose: if the run stops in between, the old manifest no longer
  // matches the changed files and the next run packs again. The other way round, a new manifest
  // would pass the old blob off as current.
  WriteFileAtomically(ManifestOf(out), EncodeManifest(entries));
  return PackStats{entries.size(), todo.size(), true};
}

}  // namespace halovarde::pack
