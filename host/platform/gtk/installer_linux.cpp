// Linux form of platform/installer.h: a private copy of the checked bytes, run by LaunchSequence.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/installer.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace halovarde::platform {

// Writes the checked bytes to a file in a fresh folder and hands that copy to LaunchSequence; the
// file at `installer` is not read again and only lends its name.
InstallerCheck PlatformInstallerCheck() { return {}; }

void StartInstaller(const fs::path& installer, const std::string& checked_bytes, const fs::path& program) {
  // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
  // real folder name.
  std::string folder = (fs::temp_directory_path() / "halovarde-install-XXXXXX").string();
  if (!mkdtemp(folder.data())) throw std::runtime_error(std::strerror(errno));
  const fs::path copy = fs::path(folder) / installer.filename();
  int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) throw std::runtime_error(std::strerror(errno));
  const bool written =
      write(fd, checked_bytes.data(), checked_bytes.size()) == static_cast<ssize_t>(checked_bytes.size());
  // close comes first in the condition so that it also runs after a failed or short write; Linux
  // refuses to execute a file still open for writing.
  if (close(fd) != 0 || !written) throw std::runtime_error("cannot copy the installer");
  LaunchSequence(copy, {"/S"}, 1, program);
}

}  // namespace halovarde::platform
