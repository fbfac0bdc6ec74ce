// Linux forms of the operating-system services: XDG folders, fork/exec launching, the desktop's
// default handler and libsecret.
#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/system.h"

namespace fs = std::filesystem;

namespace halovarde::platform {
namespace {

const SecretSchema* TokenSchema() {
  static const SecretSchema kSchema = {
      "fr.halovarde.desktop.Secret", SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

std::runtime_error SecretError(GError* error) {
  std::string text = error ? error->message : "protected store unavailable";
  if (error) g_error_free(error);
  return std::runtime_error(text);
}

constexpr int kStoreCallTimeoutMs = 5000;

// One method call to the Secret Service on the session bus; nullptr (and `error`) on failure.
GVariant* CallSecretService(GDBusConnection* bus, const char* path, const char* interface, const char* method,
                            GVariant* args, const char* reply_type, GError** error) {
  return g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface, method, args,
                                     G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, kStoreCallTimeoutMs, nullptr,
                                     error);
}

// Throws, without waiting for anyone, when the default collection is locked or missing: every
// libsecret call on it would then ask the desktop to unlock or create it and wait for the user.
// Asks the service itself (no cached state), each call bounded by kStoreCallTimeoutMs.
void RequireUnlockedStore() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) throw SecretError(error);
  GVariant* alias = CallSecretService(bus, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                                      g_variant_new("(s)", "default"), "(o)", &error);
  std::string path;
  if (alias) {
    const char* text = nullptr;
    g_variant_get(alias, "(&o)", &text);
    path = text;
    g_variant_unref(alias);
  }
  GVariant* locked = nullptr;
  if (!path.empty() && path != "/") {
    locked = CallSecretService(bus, path.c_str(), "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), "(v)", &error);
  }
  g_object_unref(bus);
  if (error) throw SecretError(error);
  bool is_locked = true;  // no default collection: creating one would prompt
  if (locked) {
    GVariant* value = nullptr;
    g_variant_get(locked, "(v)", &value);
    is_locked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) ? g_variant_get_boolean(value) : true;
    g_variant_unref(value);
    g_variant_unref(locked);
  }
  if (is_locked) throw std::runtime_error(kStoreLocked);
}

// argv for execv: pointers into `storage`, which must outlive the result.
std::vector<char*> MakeArgv(const fs::path& program, const std::vector<std::string>& args,
                            std::vector<std::string>& storage) {
  storage.clear();
  storage.push_back(program.string());
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return argv;
}

// Child side after the first fork: new session, quiet standard streams. Async-signal-safe only.
void DetachChild() {
  setsid();
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    if (null_fd > 2) close(null_fd);
  }
  signal(SIGPIPE, SIG_DFL);
}

// Forks a detached grandchild that runs `body`; reports an exec failure of the first program
// through a close-on-exec pipe, so a missing program fails the call with the system's text.
template <typename Body>
void ForkDetached(Body body) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
  pid_t child = fork();
  if (child < 0) {
    int err = errno;
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error(std::strerror(err));
  }
  if (child == 0) {
    close(fds[0]);
    DetachChild();
    if (fork() != 0) _exit(0);  // the grandchild is re-parented: the host never waits for it
    body(fds[1]);
    _exit(127);
  }
  close(fds[1]);
  waitpid(child, nullptr, 0);
  int err = 0;
  ssize_t n = read(fds[0], &err, sizeof err);
  close(fds[0]);
  if (n == sizeof err && err != 0) throw std::runtime_error(std::strerror(err));
}

}  // namespace

Folders StandardFolders(const std::string& identifier) {
  auto under = [&](const char* base) { return fs::path(base) / identifier; };
  Folders f;
  f.config = under(g_get_user_config_dir());
  f.data = under(g_get_user_data_dir());
  f.local_data = f.data;
  f.cache = under(g_get_user_cache_dir());
  f.log = f.data / "logs";
  f.temp = g_get_tmp_dir();
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  f.downloads = downloads ? fs::path(downloads) : fs::path(g_get_home_dir()) / "Downloads";
  return f;
}

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error(ec.message());
  return p;
}

void LaunchDetached(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> storage;
  std::vector<char*> argv = MakeArgv(program, args, storage);
  ForkDetached([&](int report_fd) {
    execv(argv[0], argv.data());
    int err = errno;
    (void)!write(report_fd, &err, sizeof err);
  });
}

void LaunchSequence(const fs::path& first, const std::vector<std::string>& first_args, int pause_seconds,
                    const fs::path& then) {
  std::vector<std::string> first_storage, then_storage;
  std::vector<char*> first_argv = MakeArgv(first, first_args, first_storage);
  std::vector<char*> then_argv = MakeArgv(then, {}, then_storage);
  if (access(first_argv[0], X_OK) != 0) throw std::runtime_error(std::strerror(errno));
  ForkDetached([&](int report_fd) {
    close(report_fd);
    pid_t installer = fork();
    if (installer == 0) {
      execv(first_argv[0], first_argv.data());
      _exit(127);
    }
    if (installer > 0) {
      while (waitpid(installer, nullptr, 0) < 0 && errno == EINTR) {}
    }
    sleep(static_cast<unsigned>(pause_seconds));
    execv(then_argv[0], then_argv.data());
  });
}

void OpenWithDefaultHandler(const std::string& url) {
  // Tests (and unusual desktops) name the opener command; otherwise the desktop's default.
  if (auto opener = Env("HALOVARDE_URL_OPENER"); opener && !opener->empty()) {
    LaunchDetached(*opener, {url});
    return;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string text = error ? error->message : "cannot open " + url;
    if (error) g_error_free(error);
    throw std::runtime_error(text);
  }
}

fs::path FindOnPath(const std::string& name) {
  gchar* found = g_find_program_in_path(name.c_str());
  if (!found) return {};
  fs::path p(found);
  g_free(found);
  return p;
}

void SecretSet(const std::string& key, const std::string& value) {
  RequireUnlockedStore();
  GError* error = nullptr;
  const std::string label = "Halovarde: " + key;
  if (!secret_password_store_sync(TokenSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                  nullptr, &error, "key", key.c_str(), nullptr)) {
    throw SecretError(error);
  }
}

std::optional<std::string> SecretGet(const std::string& key) {
  RequireUnlockedStore();
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(TokenSchema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error) throw SecretError(error);
  if (!value) return std::nullopt;
  std::string out(value);
  secret_password_free(value);
  return out;
}

void SecretDelete(const std::string& key) {
  RequireUnlockedStore();
  GError* error = nullptr;
  secret_password_clear_sync(TokenSchema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error) throw SecretError(error);
}

std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

std::vector<std::string> CommandLine(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

std::optional<std::string> HostName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) == 0 && buf[0]) return std::string(buf);
  return std::nullopt;
}

fs::path MachineDataFolder() { return "/var/lib/halovarde"; }

fs::path WeaklyCanonical(const fs::path& path, std::error_code& ec) { return fs::weakly_canonical(path, ec); }

bool SameEntryName(const fs::path& a, const fs::path& b) { return a == b; }

}  // namespace halovarde::platform
