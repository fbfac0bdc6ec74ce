// The bridge between the page and the host. One channel carries every call:
//   page -> host  {"key": <per-run key>, "cmd": <name>, "args": {<named arguments>}}
//   host -> page  {"ok": true, "value": <JSON>}  or  {"ok": false, "error": <text>}
// The bridge checks the key and the page's origin, looks the command up in the capability list,
// validates the arguments against the command's declaration, runs it and answers. Synchronous
// commands run on the calling (main) thread; asynchronous ones answer later through `done`,
// which may be called from any thread and is delivered on the main thread. Worker commands run
// on threads the bridge owns (bridge/workers.h) and joins at Shutdown. Every call is answered
// once: a later `done`, or an exception after an answer, is ignored.
#pragma once

#include <boost/json.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/workers.h"

namespace halovarde::bridge {

using Json = boost::json::value;
using Args = boost::json::object;

// Thrown by a command to answer with an error text (French where the host wrote it).
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class ArgType { kBool, kString, kNumber, kInteger, kObject, kArray, kAny };

struct ArgDecl {
  std::string name;
  ArgType type;
  bool required = true;
};

using Outcome = std::variant<Json, std::string>;  // a value or an error text
using Done = std::function<void(Outcome)>;
using SyncCommand = std::function<Json(const Args&)>;
using AsyncCommand = std::function<void(const Args&, Done)>;
// The part of a worker command that runs on a worker thread: it answers through `done` and may
// go on afterwards; it returns soon once `stop` is requested. An exception escaping it answers
// its text (when nothing was answered yet).
using Job = std::function<void(Done done, std::stop_token stop)>;
// The part of a worker command that runs on the main thread first: it reads what needs the main
// thread and returns the job; an exception answers its text and starts no job.
using WorkerCommand = std::function<Job(const Args&)>;
using Poster = std::function<void(std::function<void()>)>;

// The text argument `key` of arguments already validated as text.
inline std::string StringArg(const Args& args, const char* key) { return std::string(args.at(key).as_string()); }

// The standard error texts of the bridge.
std::string NotFoundError(std::string_view command);
std::string InvalidArgError(std::string_view command, std::string_view key, std::string_view problem);
inline constexpr std::string_view kRefusedError = "bridge call refused: invalid key";

// nullopt when `args` satisfy `params`; otherwise the standard error naming command and key.
// Arguments not declared are ignored.
std::optional<std::string> ValidateArgs(std::string_view command, const std::vector<ArgDecl>& params,
                                        const Args& args);

class Bridge {
 public:
  // `origin` is the only page origin accepted ("halovarde://app"); `allowed` the capability list
  // of command names; `post` runs a task on the main thread.
  Bridge(std::string key, std::string origin, std::set<std::string> allowed, Poster post);
  ~Bridge() { Shutdown(); }

  void Register(const std::string& name, std::vector<ArgDecl> params, SyncCommand fn);
  void RegisterAsync(const std::string& name, std::vector<ArgDecl> params, AsyncCommand fn);
  void RegisterWorker(const std::string& name, std::vector<ArgDecl> params, WorkerCommand fn);

  // Handles one page message; `reply` receives the serialised envelope exactly once, on the
  // main thread. Never throws.
  void Handle(std::string_view page_url, std::string_view message, std::function<void(std::string)> reply);

  // Stops and joins the worker threads (see bridge/workers.h); answers not yet delivered are
  // dropped, and later worker calls start nothing and are not answered. Main thread, while the
  // poster still accepts tasks (before the shell goes away). Idempotent.
  void Shutdown();

  // Replaces the capability list (the names the page may call).
  void SetAllowed(std::set<std::string> allowed) { allowed_ = std::move(allowed); }
  std::vector<std::string> Names() const;
  const std::string& key() const { return key_; }

 private:
  struct Command {
    std::vector<ArgDecl> params;
    SyncCommand sync;
    AsyncCommand async;
    WorkerCommand worker;
  };
  bool FromOwnPage(std::string_view page_url) const;
  // The answer path of one call: delivered on the main thread, once, and only while open.
  Done AnswerOnce(std::function<void(std::string)> reply) const;
  void RunOnWorker(const Command& command, const Args& args, const Done& done);

  std::string key_;
  std::string origin_;
  std::set<std::string> allowed_;
  Poster post_;
  std::map<std::string, Command, std::less<>> commands_;
  std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
  Workers workers_;  // last: joined before the rest goes away
};

std::string SerializeReply(const Outcome& outcome);

// A fresh random key for this run (64 hex characters).
std::string NewBridgeKey();

}  // namespace halovarde::bridge
