// The relay's disk buffer: lines are appended to <dir>/spool.nmea as they arrive and sent in
// batches in arrival order; a batch is committed (the offset moves past it, in <dir>/spool.offset)
// only once the service acknowledged it, so nothing is lost while the boat is offline and a
// batch sent again after a crash carries the same id (the service applies it once). When
// everything is sent the file starts over under a new generation id, so ids never repeat.
// Not thread-safe: the relay guards it with one mutex.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halovarde::relay {

struct Batch {
  std::string id;  // "<generation>-<start offset>": the Idempotency-Key
  std::vector<std::string> lines;
  std::uint64_t end = 0;  // the offset after its last line
};

class Spool {
 public:
  // Opens (or creates) the spool in `dir`, resuming at the committed offset.
  explicit Spool(std::filesystem::path dir);
  // Appends lines (each without its line end); written and flushed before returning.
  void Append(const std::vector<std::string>& lines);
  // The next unsent lines (at most `max_lines`, only whole lines), or nothing when all is sent.
  std::optional<Batch> Next(std::size_t max_lines) const;
  // Records that `batch` was acknowledged; it must be the one Next answered.
  void Commit(const Batch& batch);
  std::uint64_t pending_bytes() const;

 private:
  void WriteOffset() const;
  std::filesystem::path dir_, data_, offset_file_, id_file_;
  std::string generation_;
  std::uint64_t offset_ = 0;
};

// The line with a TAG block carrying `unix_ms` as its receive time (whole seconds), unless it
// has a TAG block already.
std::string Stamp(const std::string& line, std::int64_t unix_ms);
// The TAG block's receive time of a line, in milliseconds, when it has one.
std::optional<std::int64_t> StampOf(const std::string& line);
// The line with its TAG block's time moved by `shift_ms` (a recording played now).
std::string Restamp(const std::string& line, std::int64_t shift_ms);
// {"lines": [...]} with the lines as JSON strings.
std::string BatchBody(const std::vector<std::string>& lines);

}  // namespace halovarde::relay
