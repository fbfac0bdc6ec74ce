// This process's identity among the service instances that share a database. The instance id is
// the data folder's own id (generated once into it) and a slot of that folder, held with an
// exclusive file lock for the life of the process: two live processes never share an instance id,
// and a process that takes a slot knows the slot's previous holder has ended. The boot id is fresh
// at every start.
#pragma once
#include <filesystem>
#include <string>

namespace halovarde {

class InstanceIdentity {
 public:
  // Takes the lowest free slot of the folder. Throws std::runtime_error when the folder cannot
  // hold the id or every slot is held.
  static InstanceIdentity Take(const std::filesystem::path& data_dir);
  InstanceIdentity(InstanceIdentity&& other) noexcept;
  InstanceIdentity& operator=(InstanceIdentity&&) = delete;
  InstanceIdentity(const InstanceIdentity&) = delete;
  InstanceIdentity& operator=(const InstanceIdentity&) = delete;
  ~InstanceIdentity();

  const std::string& instance_id() const { return instance_id_; }
  const std::string& boot_id() const { return boot_id_; }

 private:
  InstanceIdentity(std::string instance_id, int lock_fd);

  std::string instance_id_;
  std::string boot_id_;
  int lock_fd_ = -1;
};

}  // namespace halovarde
