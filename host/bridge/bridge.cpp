/*
 * Takes each page message through a fixed chain of checks and runs the command it names. Handle
 * parses the text, then tests key and page, command name and arguments; the first failure answers
 * and ends the call. A synchronous result goes straight to the reply, while asynchronous and
 * worker results go through the Done built by AnswerOnce, which posts them to the main thread. The
 * flag open_ is shared with those pending answers, so Shutdown can cancel them.
 */
#include "bridge/bridge.h"

#include <sodium.h>

#include <cmath>
#include <memory>

namespace halovarde::bridge {
namespace {

namespace json = boost::json;

const char* TypeName(ArgType type) {
  switch (type) {
    case ArgType::kBool: return "a boolean";
    case ArgType::kString: return "a string";
    case ArgType::kNumber: return "a number";
    case ArgType::kInteger: return "an integer";
    case ArgType::kObject: return "an object";
    case ArgType::kArray: return "an array";
    case ArgType::kAny: return "a value";
  }
  return "a value";
}

bool HasType(const Json& v, ArgType type) {
  switch (type) {
    case ArgType::kBool: return v.is_bool();
    case ArgType::kString: return v.is_string();
    case ArgType::kNumber: return v.is_number();
    case ArgType::kInteger:
      // A double without a fraction counts as an integer: 3.0 passes and 3.5 does not, so a
      // command must expect either storage form.
      return v.is_int64() || v.is_uint64() || (v.is_double() && std::trunc(v.as_double()) == v.as_double());
    case ArgType::kObject: return v.is_object();
    case ArgType::kArray: return v.is_array();
    case ArgType::kAny: return true;
  }
  return false;
}

// The sizes are compared first because sodium_memcmp reads the same number of bytes from both
// sides; its running time does not depend on where they differ.
bool SameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string NotFoundError(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

std::string InvalidArgError(std::string_view command, std::string_view key, std::string_view problem) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
         std::string(problem);
}

// Stops at the first bad argument in declaration order. An explicit null counts as absent, so it
// fails a required argument and skips the type check of an optional one.
std::optional<std::string> ValidateArgs(std::string_view command, const std::vector<ArgDecl>& params,
                                        const Args& args) {
  for (const ArgDecl& arg : params) {
    const Json* v = args.if_contains(arg.name);
    if (!v || v->is_null()) {
      if (arg.required) return InvalidArgError(command, arg.name, "missing required key " + arg.name);
      continue;
    }
    if (!HasType(*v, arg.type)) {
      return InvalidArgError(command, arg.name, std::string("expected ") + TypeName(arg.type));
    }
  }
  return std::nullopt;
}

// The variant's alternative decides the envelope: a text result must be held as Json, since a bare
// std::string is sent as an error.
std::string SerializeReply(const Outcome& outcome) {
  json::object envelope;
  if (const auto* value = std::get_if<Json>(&outcome)) {
    envelope["ok"] = true;
    envelope["value"] = *value;
  } else {
    envelope["ok"] = false;
    envelope["error"] = std::get<std::string>(outcome);
  }
  return json::serialize(envelope);
}

std::string NewBridgeKey() {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium unavailable");
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  // Two digits per byte plus the terminating null that sodium_bin2hex writes: 32 bytes need 65
  // characters.
  char hex[sizeof raw * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

Bridge::Bridge(std::string key, std::string origin, std::set<std::string> allowed, Poster post)
    : key_(std::move(key)), origin_(std::move(origin)), allowed_(std::move(allowed)), post_(std::move(post)) {}

// Each registration fills exactly one of the three function slots, and Handle picks the way to run
// by which slot is set. Registering a name again replaces its command.
void Bridge::Register(const std::string& name, std::vector<ArgDecl> params, SyncCommand fn) {
  commands_[name] = Command{std::move(params), std::move(fn), nullptr, nullptr};
}

void Bridge::RegisterAsync(const std::string& name, std::vector<ArgDecl> params, AsyncCommand fn) {
  commands_[name] = Command{std::move(params), nullptr, std::move(fn), nullptr};
}

void Bridge::RegisterWorker(const std::string& name, std::vector<ArgDecl> params, WorkerCommand fn) {
  commands_[name] = Command{std::move(params), nullptr, nullptr, std::move(fn)};
}

// The flag is cleared before the join, so a job that finishes meanwhile has its answer dropped.
void Bridge::Shutdown() {
  *open_ = false;
  workers_.StopAndJoin();
}

std::vector<std::string> Bridge::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, command] : commands_) names.push_back(name);
  return names;
}

bool Bridge::FromOwnPage(std::string_view page_url) const {
  return page_url.size() > origin_.size() && page_url.starts_with(origin_) && page_url[origin_.size()] == '/';
}

void Bridge::Handle(std::string_view page_url, std::string_view message, std::function<void(std::string)> reply) {
  // Holds reply by reference, so it may be used only until reply is moved into AnswerOnce below.
  auto answer = [&](Outcome outcome) { reply(SerializeReply(outcome)); };
  boost::system::error_code ec;
  Json parsed = json::parse(message, ec);
  const json::object* call = parsed.if_object();
  if (ec || !call) return answer(std::string(kRefusedError));
  const Json* key = call->if_contains("key");
  if (!key || !key->is_string() || !SameKey(key->as_string(), key_) || !FromOwnPage(page_url)) {
    return answer(std::string(kRefusedError));
  }
  const Json* cmd = call->if_contains("cmd");
  if (!cmd || !cmd->is_string()) return answer(NotFoundError(""));
  const std::string name(cmd->as_string());
  auto it = commands_.find(name);
  // A command outside the capability list gets the same answer as one that does not exist.
  if (it == commands_.end() || !allowed_.count(name)) return answer(NotFoundError(name));

  Args args;
  if (const Json* a = call->if_contains("args"); a && !a->is_null()) {
    if (!a->is_object()) return answer(InvalidArgError(name, "args", "expected an object"));
    args = a->as_object();
  }
  if (auto invalid = ValidateArgs(name, it->second.params, args)) return answer(*invalid);

  const Command& command = it->second;
  if (command.sync) {
    try {
      return answer(command.sync(args));
    } catch (const std::exception& e) {
      return answer(std::string(e.what()));
    }
  }
  const Done done = AnswerOnce(std::move(reply));
  try {
    if (command.worker) return RunOnWorker(command, args, done);
    command.async(args, done);
  } catch (const std::exception& e) {
    done(std::string(e.what()));
  }
}

// The returned function holds shared state and a copy of the poster instead of the Bridge itself,
// and all its copies share one answered flag.
Done Bridge::AnswerOnce(std::function<void(std::string)> reply) const {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto shared_reply = std::make_shared<std::function<void(std::string)>>(std::move(reply));
  return [post = post_, open = open_, answered, shared_reply](Outcome outcome) {
    // The exchange lets one caller win even when two threads answer together. The open flag is
    // tested again in the posted task, because Shutdown may run between posting and delivery.
    if (answered->exchange(true) || !*open) return;
    auto text = std::make_shared<std::string>(SerializeReply(outcome));
    post([open, shared_reply, text] {
      if (*open) (*shared_reply)(*text);
    });
  };
}

// The arguments are a local of Handle, so the returned job must own copies of whatever it reads
// later.
void Bridge::RunOnWorker(const Command& command, const Args& args, const Done& done) {
  Job job = command.worker(args);  // on the main thread; a throw answers through Handle
  // Refused once Shutdown has begun; nothing is answered then.
  workers_.Start([job = std::move(job), done](std::stop_token stop) {
    try {
      job(done, stop);
    } catch (const std::exception& e) {
      done(std::string(e.what()));
    } catch (...) {
      done(std::string("internal error"));
    }
  });
}

}  // namespace halovarde::bridge
