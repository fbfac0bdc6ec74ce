// The shell facilities the page may call, each limited by the capability of window "main".
#include <sodium.h>

#include <fstream>

#include "app/host.h"
#include "bridge/http_fetch.h"
#include "common/files.h"
#include "platform/system.h"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace halovarde::app {
namespace {

using bridge::ArgType;
using bridge::Args;
using bridge::CommandError;
using bridge::Json;

// An absent argument and one that isn't a boolean both count as false.
bool Flag(const Args& args, const char* key) {
  const Json* v = args.if_contains(key);
  return v && v->is_bool() && v->as_bool();
}

std::string ToBase64(std::string_view bytes) {
  // The encoded length includes a terminating NUL: 3 bytes need 4 characters plus 1, so the buffer
  // has 5 and is cut back to 4 below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string FromBase64(std::string_view text) {
  // Four characters carry at most three bytes, and the extra 3 covers an incomplete last group.
  // Ten characters reserve 9 bytes, though they can hold no more than 7.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  // No ignore list and no end pointer are passed, so the whole text must decode: a space, a line
  // break or trailing characters make the call fail.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw CommandError("données base64 invalides");
  }
  out.resize(len);
  return out;
}

void WriteBytes(const fs::path& path, std::string_view bytes, bool append) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  // The explicit flush brings out errors, such as a full disk, that the stream's destructor would
  // swallow. An error part way can leave a partly written file.
  if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
    throw CommandError("écriture impossible : " + Utf8FromPath(path));
  }
}

std::string ReadBytes(const fs::path& path) {
  auto bytes = ReadFileBytes(path);
  if (!bytes) throw CommandError("lecture impossible : " + Utf8FromPath(path));
  return *bytes;
}

Json PathText(const fs::path& p) { return json::string(Utf8FromPath(p)); }

void RegisterOpener(Host& host) {
  host.bridge->Register("opener.open_url", {{"url", ArgType::kString}}, [](const Args& args) -> Json {
    const std::string url = bridge::StringArg(args, "url");
    static constexpr const char* kSchemes[] = {"http://", "https://", "mailto:", "tel:"};
    bool link = false;
    for (const char* s : kSchemes) link = link || url.rfind(s, 0) == 0;
    if (!link) throw CommandError("ouverture refusée : " + url);
    try {
      platform::OpenWithDefaultHandler(url);
    } catch (const std::runtime_error& e) {
      // Turned into a CommandError, the type the handlers here use to report a failure to the
      // page.
      throw CommandError(e.what());
    }
    return nullptr;
  });
}

void RegisterProcess(Host& host) {
  host.bridge->Register("process.exit", {{"code", ArgType::kInteger, false}}, [&host](const Args& args) -> Json {
    // Reading through double accepts whichever numeric kind the JSON value holds. Without a code
    // the exit status is 0.
    const int code = args.contains("code") ? static_cast<int>(args.at("code").to_number<double>()) : 0;
    // Quit goes through Post instead of being called inside the handler, which still has its
    // answer to return.
    host.Post([&host, code] { host.shell->Quit(code); });
    return nullptr;
  });
  host.bridge->Register("process.restart", {}, [&host](const Args&) -> Json {
    // Drops the program name, since the executable path is passed separately. The test for an
    // empty argv keeps the iterator from going past the end.
    std::vector<std::string> rest(host.argv.begin() + (host.argv.empty() ? 0 : 1), host.argv.end());
    try {
      // The new process is launched before quitting is requested, so a failed launch throws and
      // leaves this instance running.
      platform::LaunchDetached(platform::ExecutablePath(), rest);
    } catch (const std::runtime_error& e) {
      throw CommandError(e.what());
    }
    host.Post([&host] { host.shell->Quit(0); });
    return nullptr;
  });
}

void RegisterStore(Host& host) {
  using Op = std::function<Json(json::object& store, const Args& args)>;
  // Puts "path" in front of the operation's own parameters and loads the named store before
  // running it. Operations work on the loaded object itself, so their changes are seen by later
  // calls for the same store; store.save is the separate command that calls Save.
  auto add = [&host](const char* name, std::vector<bridge::ArgDecl> extra, Op op) {
    std::vector<bridge::ArgDecl> params = {{"path", ArgType::kString}};
    params.insert(params.end(), extra.begin(), extra.end());
    // op is captured by value because the registered callback outlives this call to add.
    host.bridge->Register(std::string("store.") + name, params, [&host, op](const Args& args) -> Json {
      return op(host.store->Load(bridge::StringArg(args, "path")), args);
    });
  };
  // The body is empty because the wrapper has already called Load.
  add("load", {}, [](json::object&, const Args&) -> Json { return nullptr; });
  // A missing key and a key holding null both answer null; store.has tells them apart.
  add("get", {{"key", ArgType::kString}}, [](json::object& s, const Args& a) -> Json {
    const Json* v = s.if_contains(a.at("key").as_string());
    return v ? *v : Json(nullptr);
  });
  // Leaving out the value stores null under the key, so store.has then answers true.
  add("set", {{"key", ArgType::kString}, {"value", ArgType::kAny, false}},
      [](json::object& s, const Args& a) -> Json {
        const Json* v = a.if_contains("value");
        s[a.at("key").as_string()] = v ? *v : Json(nullptr);
        return nullptr;
      });
  add("has", {{"key", ArgType::kString}},
      [](json::object& s, const Args& a) -> Json { return s.contains(a.at("key").as_string()); });
  // Answers whether the key was there: erase returns the number of entries removed, 0 or 1.
  add("delete", {{"key", ArgType::kString}},
      [](json::object& s, const Args& a) -> Json { return s.erase(a.at("key").as_string()) > 0; });
  add("clear", {}, [](json::object& s, const Args&) -> Json { s.clear(); return nullptr; });
  add("reset", {}, [](json::object& s, const Args&) -> Json { s.clear(); return nullptr; });
  add("keys", {}, [](json::object& s, const Args&) -> Json {
    json::array out;
    for (const auto& kv : s) out.emplace_back(kv.key());
    return out;
  });
  add("values", {}, [](json::object& s, const Args&) -> Json {
    json::array out;
    for (const auto& kv : s) out.push_back(kv.value());
    return out;
  });
  // Gives pairs instead of an object: {"a": 1, "b": 2} becomes [["a", 1], ["b", 2]].
  add("entries", {}, [](json::object& s, const Args&) -> Json {
    json::array out;
    for (const auto& kv : s) out.push_back(json::array{json::string(kv.key()), kv.value()});
    return out;
  });
  add("length", {}, [](json::object& s, const Args&) -> Json { return s.size(); });
  // Registered directly, like store.save, because add would call Load first.
  host.bridge->Register("store.reload", {{"path", ArgType::kString}}, [&host](const Args& args) -> Json {
    host.store->Reload(bridge::StringArg(args, "path"));
    return nullptr;
  });
  host.bridge->Register("store.save", {{"path", ArgType::kString}}, [&host](const Args& args) -> Json {
    host.store->Save(bridge::StringArg(args, "path"));
    return nullptr;
  });
}

void RegisterHttp(Host& host) {
  host.bridge->RegisterWorker(
      "http.fetch",
      {{"url", ArgType::kString}, {"method", ArgType::kString, false}, {"headers", ArgType::kObject, false},
       {"body", ArgType::kString, false}},
      [&host](const Args& args) -> bridge::Job {
        // The origin is checked before a job is returned, so a refused address doesn't reach
        // Fetch.
        if (!host.origins->Allows(bridge::StringArg(args, "url"))) {
          throw CommandError("requête refusée : origine non autorisée " + bridge::StringArg(args, "url"));
        }
        // The job copies args, because it can run after the call that received them has returned.
        // The stop token goes on to Fetch so that shutting down can interrupt the request.
        return [args](bridge::Done done, std::stop_token stop) { done(bridge::Fetch(args, stop)); };
      });
}

void RegisterFileSystem(Host& host) {
  auto& b = *host.bridge;
  // Every file-system command gets its path through this helper and uses the path that Check
  // returns, not the page's text. A new command here must do the same to stay within the folder
  // scope.
  auto checked = [&host](const Args& args, const char* key) { return host.folders->Check(bridge::StringArg(args, key)); };
  // File bytes need not be valid text, so they travel as base64; fs.read_text_file passes them on
  // unencoded.
  b.Register("fs.read_file", {{"path", ArgType::kString}},
             [checked](const Args& a) -> Json { return json::string(ToBase64(ReadBytes(checked(a, "path")))); });
  b.Register("fs.read_text_file", {{"path", ArgType::kString}},
             [checked](const Args& a) -> Json { return json::string(ReadBytes(checked(a, "path"))); });
  b.Register("fs.write_file",
             {{"path", ArgType::kString}, {"data", ArgType::kString}, {"append", ArgType::kBool, false}},
             [checked](const Args& a) -> Json {
               // The data is decoded before WriteBytes opens the file, so invalid base64 leaves an
               // existing file untouched.
               WriteBytes(checked(a, "path"), FromBase64(a.at("data").as_string()), Flag(a, "append"));
               return nullptr;
             });
  b.Register("fs.write_text_file",
             {{"path", ArgType::kString}, {"contents", ArgType::kString}, {"append", ArgType::kBool, false}},
             [checked](const Args& a) -> Json {
               WriteBytes(checked(a, "path"), a.at("contents").as_string(), Flag(a, "append"));
               return nullptr;
             });
  b.Register("fs.mkdir", {{"path", ArgType::kString}, {"recursive", ArgType::kBool, false}},
             [checked](const Args& a) -> Json {
               std::error_code ec;
               const fs::path p = checked(a, "path");
               // Without the recursive flag, a missing parent folder is an error. A folder that
               // already exists is not an error in either form.
               Flag(a, "recursive") ? fs::create_directories(p, ec) : fs::create_directory(p, ec);
               if (ec) throw CommandError(ec.message());
               return nullptr;
             });
  b.Register("fs.rename", {{"from", ArgType::kString}, {"to", ArgType::kString}}, [checked](const Args& a) -> Json {
    std::error_code ec;
    // Both ends must pass the scope check before anything moves. An existing file at the
    // destination is replaced.
    fs::rename(checked(a, "from"), checked(a, "to"), ec);
    if (ec) throw CommandError(ec.message());
    return nullptr;
  });
  b.Register("fs.remove", {{"path", ArgType::kString}, {"recursive", ArgType::kBool, false}},
             [checked](const Args& a) -> Json {
               std::error_code ec;
               const fs::path p = checked(a, "path");
               // Removing a path that doesn't exist succeeds in both forms. Without the recursive
               // flag, a folder that still has entries is refused.
               Flag(a, "recursive") ? (void)fs::remove_all(p, ec) : (void)fs::remove(p, ec);
               if (ec) throw CommandError(ec.message());
               return nullptr;
             });
  b.Register("fs.read_dir", {{"path", ArgType::kString}}, [checked](const Args& a) -> Json {
    std::error_code ec;
    json::array out;
    // If the folder can't be opened, the iterator equals the end and the loop is skipped; the
    // check after it then reports the error instead of returning an empty list.
    for (const auto& e : fs::directory_iterator(checked(a, "path"), ec)) {
      out.push_back(json::object{{"name", Utf8FromPath(e.path().filename())},
                                 {"isDirectory", e.is_directory()},
                                 {"isFile", e.is_regular_file()}});
    }
    if (ec) throw CommandError(ec.message());
    return out;
  });
  b.Register("fs.exists", {{"path", ArgType::kString}}, [checked](const Args& a) -> Json {
    std::error_code ec;
    // With the error code overload, a path whose status can't be read answers false instead of
    // throwing.
    return fs::exists(checked(a, "path"), ec);
  });
}

void RegisterPaths(Host& host) {
  auto& b = *host.bridge;
  // The pointer to member selects the folder, and the value is read when the command runs, so the
  // configuration may be set after registration.
  auto folder = [&b, &host](const char* name, fs::path platform::Folders::*member) {
    b.Register(std::string("path.") + name, {}, [&host, member](const Args&) -> Json {
      return PathText(host.config->folders.*member);
    });
  };
  folder("app_config_dir", &platform::Folders::config);
  folder("app_data_dir", &platform::Folders::data);
  folder("app_local_data_dir", &platform::Folders::local_data);
  folder("app_cache_dir", &platform::Folders::cache);
  folder("app_log_dir", &platform::Folders::log);
  folder("temp_dir", &platform::Folders::temp);
  folder("download_dir", &platform::Folders::downloads);
  b.Register("path.join", {{"paths", ArgType::kArray}}, [](const Args& a) -> Json {
    fs::path out;
    for (const Json& part : a.at("paths").as_array()) {
      if (!part.is_string()) throw CommandError(bridge::InvalidArgError("path.join", "paths", "expected strings"));
      // An absolute part replaces what came before it: on a POSIX system "a" then "/b" gives "/b".
      // The normalisation is purely textual, so "a", "..", "b" gives "b" without looking at the
      // disk.
      out /= PathFromUtf8(part.as_string());
    }
    return PathText(out.lexically_normal());
  });
  // A bare file name has no parent, so the answer is an empty string. Likewise path.basename
  // answers an empty string for a path ending in a separator.
  b.Register("path.dirname", {{"path", ArgType::kString}},
             [](const Args& a) -> Json { return PathText(PathFromUtf8(bridge::StringArg(a, "path")).parent_path()); });
  b.Register("path.basename", {{"path", ArgType::kString}},
             [](const Args& a) -> Json { return PathText(PathFromUtf8(bridge::StringArg(a, "path")).filename()); });
}

void RegisterDialog(Host& host) {
  // Registered as asynchronous so that the handler can return while the message is showing; the
  // page is answered when ShowMessage runs its callback, which holds its own copy of done.
  host.bridge->RegisterAsync(
      "dialog.message",
      {{"title", ArgType::kString}, {"message", ArgType::kString}, {"kind", ArgType::kString, false}},
      [&host](const Args& args, bridge::Done done) {
        const std::string kind = args.contains("kind") ? bridge::StringArg(args, "kind") : "info";
        if (kind != "info" && kind != "warning" && kind != "error") {
          // An unknown kind is answered through done, and no message is shown.
          return done(bridge::InvalidArgError("dialog.message", "kind", "expected info, warning or error"));
        }
        const auto type = kind == "error"     ? platform::MessageKind::kError
                          : kind == "warning" ? platform::MessageKind::kWarning
                                              : platform::MessageKind::kInfo;
        host.shell->ShowMessage(bridge::StringArg(args, "title"), bridge::StringArg(args, "message"), type,
                                [done] { done(Json(nullptr)); });
      });
}

void RegisterAppInfo(Host& host) {
  host.bridge->Register("app.version", {}, [](const Args&) -> Json { return kVersion; });
  host.bridge->Register("app.name", {}, [](const Args&) -> Json { return kProductName; });
}

void RegisterSecrets(Host& host) {
  // Runs a call to the protected store and turns a runtime_error into a CommandError. The lambdas
  // passed in declare Json as their return type, because a bare nullptr would otherwise make
  // guarded return a null pointer type.
  auto guarded = [](auto fn) {
    try {
      return fn();
    } catch (const std::runtime_error& e) {
      throw CommandError(e.what());
    }
  };
  auto& b = *host.bridge;
  b.Register("secure.set", {{"key", ArgType::kString}, {"value", ArgType::kString}}, [guarded](const Args& a) -> Json {
    return guarded([&]() -> Json { platform::SecretSet(bridge::StringArg(a, "key"), bridge::StringArg(a, "value")); return nullptr; });
  });
  b.Register("secure.get", {{"key", ArgType::kString}}, [guarded](const Args& a) -> Json {
    return guarded([&]() -> Json {
      auto v = platform::SecretGet(bridge::StringArg(a, "key"));
      // A key with no stored value answers null, not an error.
      return v ? Json(json::string(*v)) : Json(nullptr);
    });
  });
  b.Register("secure.delete", {{"key", ArgType::kString}}, [guarded](const Args& a) -> Json {
    return guarded([&]() -> Json { platform::SecretDelete(bridge::StringArg(a, "key")); return nullptr; });
  });
}

}  // namespace

void Host::Post(std::function<void()> task) {
  // Without a shell the task is dropped, not queued, so callers must not count on it running
  // before the shell exists.
  if (shell) shell->Post(std::move(task));
}

// Needs host.bridge and nothing else yet: the callbacks reach the configuration, scopes, store and
// shell through host when a command runs, so those must be filled in before the page makes its
// first call.
void RegisterFacilities(Host& host) {
  RegisterOpener(host);
  RegisterProcess(host);
  RegisterStore(host);
  RegisterHttp(host);
  RegisterFileSystem(host);
  RegisterPaths(host);
  RegisterDialog(host);
  RegisterAppInfo(host);
  RegisterSecrets(host);
}

}  // namespace halovarde::app
