// Linux form of WriteFileAtomically (common/files.h): a temporary file, fsync, rename.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>

#include "common/files.h"

namespace halovarde {

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::random_device rd;
  std::filesystem::path tmp = path;
  // Process id and random number keep concurrent writers apart; staying in the target's folder
  // keeps the rename within one file system.
  tmp += ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(rd());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(std::strerror(errno));
  // Takes the error by value because close and unlink may change errno before the text is made.
  auto fail = [&](int err) {
    close(fd);
    unlink(tmp.c_str());
    throw std::runtime_error(std::strerror(err));
  };
  // write may accept fewer bytes than asked, so the loop resumes at `done`; an interrupted call is
  // repeated.
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename makes it visible under the final name.
  if (fsync(fd) != 0) fail(errno);
  if (close(fd) != 0) {
    unlink(tmp.c_str());
    throw std::runtime_error(std::strerror(errno));
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    throw std::runtime_error(std::strerror(err));
  }
}

}  // namespace halovarde
