#include "core/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "core/ids.h"

namespace halovarde {
namespace {

constexpr int kSlots = 64;

// The folder's id, written once; a concurrent first start of another instance may win the race,
// and its id is then read back.
std::string FolderId(const std::filesystem::path& dir) {
  auto file = dir / "folder-id";
  if (!std::filesystem::exists(file)) {
    auto tmp = dir / ("folder-id.tmp-" + NewUuid());
    std::ofstream(tmp) << NewUuid();
    if (::link(tmp.c_str(), file.c_str()) != 0 && !std::filesystem::exists(file)) {
      std::filesystem::remove(tmp);
      throw std::runtime_error("cannot write " + file.string());
    }
    std::filesystem::remove(tmp);
  }
  std::string id;
  std::ifstream(file) >> id;
  if (!IsUuid(id)) throw std::runtime_error(file.string() + " does not hold an id");
  return id;
}

}  // namespace

InstanceIdentity::InstanceIdentity(std::string instance_id, int lock_fd)
    : instance_id_(std::move(instance_id)), boot_id_(NewUuid()), lock_fd_(lock_fd) {}

InstanceIdentity::InstanceIdentity(InstanceIdentity&& other) noexcept
    : instance_id_(std::move(other.instance_id_)), boot_id_(std::move(other.boot_id_)), lock_fd_(other.lock_fd_) {
  other.lock_fd_ = -1;
}

InstanceIdentity::~InstanceIdentity() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

InstanceIdentity InstanceIdentity::Take(const std::filesystem::path& data_dir) {
  auto dir = data_dir / "instance";
  std::filesystem::create_directories(dir);
  std::string folder = FolderId(dir);
  for (int slot = 0; slot < kSlots; ++slot) {
    auto lock = dir / ("slot-" + std::to_string(slot) + ".lock");
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + lock.string());
    // The lock belongs to the open file, so the kernel releases it when the process ends, even
    // killed.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceIdentity(folder + "/" + std::to_string(slot), fd);
    ::close(fd);
  }
  throw std::runtime_error("every instance slot of " + dir.string() + " is held by a running process");
}

}  // namespace halovarde
