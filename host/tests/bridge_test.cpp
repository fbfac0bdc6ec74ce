/*
 * Exercises the bridge between page and host, and the parts it rests on: workers, folder and
 * origin limits, the choice of service origin, the start script, the key-value store and HTTP
 * fetches. The bridge tests share a fixture whose queue plays the main thread: answers posted from
 * any thread wait there until the test runs them, so a test can look at the state before and after
 * delivery. Worker tests use promises to know that a thread has reached a point before they stop
 * it, rather than sleeping. File and network tests work on temporary directories and a loopback
 * server.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "bridge/bridge.h"
#include "bridge/capability.h"
#include "bridge/http_fetch.h"
#include "bridge/kv_store.h"
#include "bridge/service_origin.h"
#include "bridge/start_script.h"
#include "bridge/workers.h"
#include "platform/http.h"
#include "test_support.h"

namespace halovarde::bridge {
namespace {

namespace json = boost::json;

// The default sender of a test's calls. Its origin is the one the fixture gives the bridge.
constexpr const char* kPage = "halovarde://app/index.html";

// Test commands cover the ways to answer: at once, later from another thread, twice, by throwing
// after an answer, and from a worker that is being stopped.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest()
      : bridge_("k3y", "halovarde://app",
                {"echo", "remote_support_set_choice", "later", "twice", "answer_then_throw", "worker_answer_then_throw",
                 "wait_for_stop"},
                [this](std::function<void()> task) {
                  // Locked because workers call this from their own threads; WaitForPosted is
                  // woken by the notification.
                  std::lock_guard lock(mutex_);
                  posted_.push_back(std::move(task));
                  posted_cv_.notify_all();
                }) {
    bridge_.Register("echo", {{"text", ArgType::kString}}, [](const Args& a) -> Json { return a.at("text"); });
    bridge_.Register("remote_support_set_choice", {{"enabled", ArgType::kBool}, {"decidedAt", ArgType::kString}},
                     [this](const Args&) -> Json { ++ran_; return nullptr; });
    bridge_.Register("hidden", {}, [](const Args&) -> Json { return "secret"; });
    // Keeps the callback unanswered, so the test chooses when and on which thread the answer
    // comes.
    bridge_.RegisterAsync("later", {}, [this](const Args&, Done done) { pending_ = done; });
    bridge_.RegisterAsync("twice", {}, [](const Args&, Done done) {
      done(Json("first"));
      done(Json("second"));
    });
    bridge_.RegisterAsync("answer_then_throw", {}, [](const Args&, Done done) {
      done(Json("first"));
      throw CommandError("thrown after the answer");
    });
    // A worker command has two stages: the outer function receives the arguments and returns the
    // job, and the job runs on a worker thread with a stop token.
    bridge_.RegisterWorker("worker_answer_then_throw", {}, [](const Args&) -> Job {
      return [](Done done, std::stop_token) {
        done(Json("first"));
        throw CommandError("thrown after the answer");
      };
    });
    // Waits for the stop the shutdown requests, then records that it returned and answers.
    bridge_.RegisterWorker("wait_for_stop", {}, [this](const Args&) -> Job {
      return [this](Done done, std::stop_token stop) {
        // A promise can be fulfilled once, so a test may call this command only once per fixture.
        started_.set_value();
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        // The predicate is always false, so neither a notification nor a spurious wake-up ends the
        // wait; it returns only when a stop is requested.
        cv.wait(lock, stop, [] { return false; });
        returned_ = true;
        done(Json("too late"));
      };
    });
  }

  // Waits until `n` tasks were posted to the main thread.
  void WaitForPosted(std::size_t n) {
    // Needed for worker commands, whose answer is posted at a moment the test cannot know. It has
    // no time limit.
    std::unique_lock lock(mutex_);
    posted_cv_.wait(lock, [&] { return posted_.size() >= n; });
  }
  std::size_t Posted() {
    std::lock_guard lock(mutex_);
    return posted_.size();
  }
  // Runs the posted tasks on this (the main) thread.
  void RunPosted() {
    std::unique_lock lock(mutex_);
    while (!posted_.empty()) {
      auto task = std::move(posted_.front());
      posted_.pop_front();
      // Unlocked while the task runs, because a task may post another one and the mutex is not
      // recursive. Tasks added that way are run by the same loop.
      lock.unlock();
      task();
      lock.lock();
    }
  }

  json::value Call(const std::string& message, const char* page = kPage) {
    // Catches only an answer given before Handle returns; otherwise the result is null. Tests of
    // asynchronous commands therefore call Handle themselves.
    std::string reply;
    bridge_.Handle(page, message, [&](std::string r) { reply = std::move(r); });
    return reply.empty() ? json::value(nullptr) : json::parse(reply);
  }
  // Builds the call as the page sends it, for example
  // {"key":"k3y","cmd":"echo","args":{"text":"a"}}. Another key can be given to test the refusal.
  static std::string Msg(const char* cmd, json::object args, const char* key = "k3y") {
    return json::serialize(json::object{{"key", key}, {"cmd", cmd}, {"args", std::move(args)}});
  }

  // Guards `posted_`, which worker threads fill and the test thread empties.
  std::mutex mutex_;
  std::condition_variable posted_cv_;
  std::deque<std::function<void()>> posted_;
  std::promise<void> started_;
  // Atomic because the worker sets it while the test thread reads it.
  std::atomic<bool> returned_{false};
  Done pending_;
  // Counts the runs of remote_support_set_choice, to show that a call with bad arguments stops
  // before the command.
  int ran_ = 0;
  Bridge bridge_;  // last: its workers are joined before the rest of the fixture goes
};

TEST_F(BridgeTest, AnswersValuesAndStandardErrors) {
  EXPECT_EQ(Call(Msg("echo", {{"text", "hé"}})), json::parse(R"({"ok":true,"value":"hé"})"));
  struct Case { std::string message; std::string error; };
  // An unlisted command gets the same wording as an unknown one, so the page cannot tell that it
  // exists. A null argument counts as missing, "yes" is not converted to a boolean, and arguments
  // that are not an object are reported under the name `args`.
  const Case cases[] = {
      {Msg("nope", {}), "command nope not found"},
      {Msg("hidden", {}), "command hidden not found"},  // registered but outside the capability list
      {Msg("remote_support_set_choice", {{"decidedAt", "2026-01-01T00:00:00Z"}}),
       "invalid args `enabled` for command `remote_support_set_choice`: missing required key enabled"},
      {Msg("remote_support_set_choice", {{"enabled", "yes"}, {"decidedAt", "x"}}),
       "invalid args `enabled` for command `remote_support_set_choice`: expected a boolean"},
      {Msg("remote_support_set_choice", {{"enabled", true}, {"decidedAt", 12}}),
       "invalid args `decidedAt` for command `remote_support_set_choice`: expected a string"},
      {Msg("echo", {{"text", nullptr}}), "invalid args `text` for command `echo`: missing required key text"},
      {R"({"key":"k3y","cmd":"echo","args":[1]})", "invalid args `args` for command `echo`: expected an object"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(c.message), (json::object{{"ok", false}, {"error", c.error}})) << c.message;
  }
  EXPECT_EQ(ran_, 0);  // no command ran with bad arguments
}

TEST_F(BridgeTest, RefusesCallsWithoutTheKeyOrFromOtherPages) {
  // One and the same answer for a missing, wrong or empty key, for text that is not JSON and for a
  // foreign page, so the caller does not learn which check failed.
  const json::value refused = {{"ok", false}, {"error", std::string(kRefusedError)}};
  EXPECT_EQ(Call(R"({"cmd":"echo","args":{"text":"a"}})"), refused);
  EXPECT_EQ(Call(Msg("echo", {{"text", "a"}}, "k3x")), refused);
  EXPECT_EQ(Call(Msg("echo", {{"text", "a"}}, "")), refused);
  EXPECT_EQ(Call("not json"), refused);
  EXPECT_EQ(Call(Msg("echo", {{"text", "a"}}), "https://example.org/"), refused);
  EXPECT_EQ(Call(Msg("echo", {{"text", "a"}}), "halovarde://application/"), refused);
}

TEST_F(BridgeTest, AsyncCommandsAnswerOnTheMainThreadOnce) {
  std::string reply;
  bridge_.Handle(kPage, Msg("later", {}), [&](std::string r) { reply = std::move(r); });
  ASSERT_TRUE(pending_);
  EXPECT_TRUE(reply.empty());
  // A plain string is an error and gives "ok": false, whereas the Json values in the fixture give
  // "ok": true. Joining the thread makes sure the answer has been posted before the checks below.
  std::thread([&] { pending_(std::string("Edge n'a pas exposé la page VELI à temps")); }).join();
  EXPECT_TRUE(reply.empty());  // not until the main thread runs the posted task
  ASSERT_EQ(Posted(), 1u);
  RunPosted();
  EXPECT_EQ(json::parse(reply), json::parse(R"({"ok":false,"error":"Edge n'a pas exposé la page VELI à temps"})"));
}

TEST_F(BridgeTest, ACommandThatAnswersAgainOrThrowsAfterAnsweringAnswersOnce) {
  for (const char* command : {"twice", "answer_then_throw", "worker_answer_then_throw"}) {
    std::vector<std::string> replies;
    bridge_.Handle(kPage, Msg(command, {}), [&](std::string r) { replies.push_back(std::move(r)); });
    // The first two commands have posted by the time Handle returns; the worker posts from its own
    // thread and has to be waited for. RunPosted empties the queue, so each round starts from
    // zero.
    WaitForPosted(1);
    RunPosted();
    // Checked for each command: the second answer or the exception adds no reply, and the first
    // answer is the one delivered.
    ASSERT_EQ(replies.size(), 1u) << command;
    EXPECT_EQ(json::parse(replies[0]), json::parse(R"({"ok":true,"value":"first"})")) << command;
  }
  bridge_.Shutdown();  // joins the worker, which has thrown by then
  EXPECT_EQ(Posted(), 0u);  // the throw after the answer posted nothing
}

TEST_F(BridgeTest, ShutdownStopsAndJoinsAWaitingWorkerAndDropsItsAnswer) {
  int replies = 0;
  bridge_.Handle(kPage, Msg("wait_for_stop", {}), [&](std::string) { ++replies; });
  // Without this wait the shutdown could come before the job has begun, and the test would not
  // show that a running worker is stopped.
  started_.get_future().wait();
  EXPECT_FALSE(returned_);
  bridge_.Shutdown();
  EXPECT_TRUE(returned_);  // joined: the worker had returned when Shutdown did
  bridge_.Handle(kPage, Msg("worker_answer_then_throw", {}), [&](std::string) { ++replies; });
  // Runs whatever the late answer may have posted, so the zero below covers delivery as well as
  // posting.
  RunPosted();
  EXPECT_EQ(replies, 0);  // neither the late answer nor a call after the shutdown is delivered
}

// Each worker blocks until its stop token fires, so StopAndJoin can return only if it reaches all
// three.
TEST(Workers, StopAndJoinCancelsEveryRunningWorkerAndRefusesNewOnes) {
  // The counters and the promise are declared before `workers`, so they outlive the threads that
  // refer to them.
  std::atomic<int> returned{0};
  std::promise<void> all_started;
  std::atomic<int> started{0};
  Workers workers;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(workers.Start([&](std::stop_token stop) {
      // ++started gives each thread a different value, so exactly one of them sees 3 and the
      // promise is fulfilled once.
      if (++started == 3) all_started.set_value();
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      cv.wait(lock, stop, [] { return false; });
      ++returned;
    }));
  }
  all_started.get_future().wait();
  workers.StopAndJoin();
  EXPECT_EQ(returned, 3);
  EXPECT_EQ(workers.size(), 0u);
  // After the stop, Start reports false and does not run the function, so the count below stays at
  // 3.
  EXPECT_FALSE(workers.Start([&](std::stop_token) { ++returned; }));
  workers.StopAndJoin();  // idempotent
  EXPECT_EQ(returned, 3);
}

// Symbolic links need a privilege on Windows: the Windows tests check links and junctions there.
#if !defined(_WIN32)
TEST(FolderScope, ConfinesPathsToTheRootsThroughDotsAndLinks) {
  // Two separate directories: one is the allowed root, the other stands for the rest of the disk
  // and is reached through links.
  test::TempDir allowed, outside;
  test::WriteFile(allowed / "inside.txt", "a");
  test::WriteFile(outside / "secret.txt", "s");
  std::filesystem::create_directory(allowed / "sub");
  std::filesystem::create_symlink(outside.path(), allowed / "link-out");
  std::filesystem::create_symlink(outside / "secret.txt", allowed / "file-link-out");
  // A link is judged by where it leads: this one stays inside the root, so Check accepts it and
  // returns its target.
  std::filesystem::create_symlink(allowed / "inside.txt", allowed / "sub/link-in");
  FolderScope scope({allowed.path()});
  // Check returns resolved paths, and the temporary directory may itself lie behind a link, so the
  // expected values start from its canonical form.
  const auto root = std::filesystem::canonical(allowed.path());

  EXPECT_EQ(scope.Check((allowed / "inside.txt").string()), root / "inside.txt");
  EXPECT_EQ(scope.Check((allowed / "sub/../new.txt").string()), root / "new.txt");  // not yet existing
  EXPECT_EQ(scope.Check((allowed / "sub/link-in").string()), root / "inside.txt");
  EXPECT_EQ(scope.Check(allowed.path().string()), root);
  // The ways out: dots that climb above the root, a linked directory with an existing and with a
  // new file, a linked file, a sibling whose name merely begins with the root's, a relative path
  // and an absolute path elsewhere.
  for (const std::string& bad : {
           (allowed / "../" / outside.path().filename() / "secret.txt").string(),
           (allowed / "sub/../../x").string(),
           (allowed / "link-out/secret.txt").string(),
           (allowed / "link-out/new.txt").string(),
           (allowed / "file-link-out").string(),
           root.string() + "-sibling/x",
           std::string("relative/path"),
           std::string("/etc/passwd"),
       }) {
    EXPECT_THROW(scope.Check(bad), CommandError) << bad;
  }
}
#endif

TEST(OriginScope, AllowsOnlyTheConfiguredOrigins) {
  OriginScope scope({"https://api.halovarde.fr", "http://localhost:3001"});
  // The host is compared without regard to case, and :443 is the default port of https, so both
  // spellings mean the configured origin. Path and query play no part.
  for (const char* ok : {"https://api.halovarde.fr/api/app/version?x=1", "https://API.halovarde.fr:443/a",
                         "http://localhost:3001", "http://localhost:3001/api"}) {
    EXPECT_TRUE(scope.Allows(ok)) << ok;
  }
  for (const char* bad : {"http://api.halovarde.fr/a", "https://api.halovarde.fr.evil.test/", "https://evil.test/",
                          "https://api.halovarde.fr@evil.test/", "http://localhost:3002/", "file:///etc/passwd",
                          "https://api.halovarde.fr:8443/", "javascript:alert(1)"}) {
    EXPECT_FALSE(scope.Allows(bad)) << bad;
  }
}

TEST(ServiceOrigin, TheCommandLineWinsThenTheEnvironmentThenTheBuild) {
  const std::string built = "http://127.0.0.1:8080";
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> env;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"halovarde"}, std::nullopt, "http://127.0.0.1:8080"},
      {{"halovarde"}, "http://127.0.0.1:41234/", "http://127.0.0.1:41234"},
      {{"halovarde", "--automation", "--service-origin=http://127.0.0.1:5000"},
       "http://127.0.0.1:41234",
       "http://127.0.0.1:5000"},
      {{"halovarde", "--service-origin", "HTTPS://Service.Example:443"}, std::nullopt, "https://service.example"},
      // The program name is never read as an option.
      {{"--service-origin=http://wrong.example"}, std::nullopt, "http://127.0.0.1:8080"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(ChooseServiceOrigin(k.args, k.env, built), k.expected) << k.args.back();
  }
}

TEST(ServiceOrigin, RefusesWhatIsNoOriginNamingTheSetting) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> env;
    std::string built;
    std::string message_part;
  };
  // A path, a query, user information, another scheme and a missing scheme are each refused. The
  // built-in value is checked too when it is the one chosen, and the message names the source, so
  // the user knows which setting to correct.
  const std::vector<Case> cases = {
      {{"halovarde", "--service-origin=http://127.0.0.1:5000/api"}, std::nullopt, "http://x", "--service-origin"},
      {{"halovarde", "--service-origin"}, std::nullopt, "http://x", "--service-origin needs an address"},
      {{"halovarde"}, "ftp://127.0.0.1", "http://x", "HALOVARDE_SERVICE_ORIGIN is not an http(s) origin"},
      {{"halovarde"}, "http://user@127.0.0.1", "http://x", "HALOVARDE_SERVICE_ORIGIN"},
      {{"halovarde"}, "http://127.0.0.1:5000?x=1", "http://x", "HALOVARDE_SERVICE_ORIGIN"},
      {{"halovarde"}, std::nullopt, "127.0.0.1:8080", "the build setting"},
  };
  for (const auto& k : cases) {
    try {
      ChooseServiceOrigin(k.args, k.env, k.built);
      // Reached only when no exception came; without it an accepted value would pass unnoticed.
      ADD_FAILURE() << "accepted " << k.message_part;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(k.message_part), std::string::npos) << e.what();
    }
  }
}

TEST(StartScript, TheBridgeScriptCarriesTheKeyAndTheServiceOriginAsJsonStrings) {
  // The key contains a quotation mark to show the escaping: k"ey has to appear as "k\"ey" in the
  // script, or the mark would end the string literal early.
  const std::string script = BridgeScript("k\"ey", "http://127.0.0.1:41234");
  EXPECT_NE(script.find(R"(const key = "k\"ey";)"), std::string::npos);
  EXPECT_NE(script.find(R"(const serviceOrigin = "http://127.0.0.1:41234";)"), std::string::npos);
  // The placeholders must be gone, which shows that both values were filled in.
  EXPECT_EQ(script.find("__HALOVARDE_BRIDGE_KEY__"), std::string::npos);
  EXPECT_EQ(script.find("__HALOVARDE_SERVICE_ORIGIN__"), std::string::npos);
  EXPECT_NE(script.find("Object.freeze({ invoke, serviceOrigin })"), std::string::npos);
}

TEST(KvStore, SavesAtomicallyAndReloads) {
  test::TempDir dir;
  KvStore store(dir.path());
  // Load returns a reference into the store, so this assignment changes the stored document, and
  // Save then writes it.
  store.Load("machine.json")["device"] = json::object{{"boatId", "b1"}, {"serialPort", nullptr}};
  store.Save("machine.json");
  EXPECT_EQ(json::parse(test::ReadAll(dir / "machine.json")), json::parse(R"({"device":{"boatId":"b1","serialPort":null}})"));
  // The three bytes in front are the UTF-8 byte order mark, which some editors add; reading has to
  // skip it.
  test::WriteFile(dir / "machine.json", "\xEF\xBB\xBF{\"device\":1}");
  EXPECT_EQ(store.Reload("machine.json").at("device"), 1);
  // A file cut off in the middle is read as an empty document instead of raising an error.
  test::WriteFile(dir / "machine.json", "{\"dev");
  EXPECT_TRUE(store.Reload("machine.json").empty());
  // A name has to be a plain file name: parent steps, subdirectories, a leading dot and an empty
  // name are refused.
  for (const char* bad : {"../x.json", "a/b.json", ".hidden", ""}) EXPECT_THROW(store.Load(bad), CommandError) << bad;
  std::size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file left behind
}

}  // namespace
}  // namespace halovarde::bridge

namespace halovarde::bridge {
namespace {

TEST(HttpFetch, SendsTheRequestAndDoesNotFollowRedirects) {
  std::string seen;
  test::LoopbackServer server([&](int fd) {
    seen = test::ReadRequest(fd);
    // The body {"a":"b"} is 9 bytes long. It is read separately and in full, because it may arrive
    // after the headers and the test compares it below. The GET request has no body and skips
    // this.
    if (seen.find("Content-Length: 9") != std::string::npos) {
      char body[9];
      recv(fd, body, sizeof body, MSG_WAITALL);
      seen.append(body, sizeof body);
    }
    const bool redirect = seen.starts_with("GET /moved");
    test::SendAll(fd, redirect ? "HTTP/1.1 302 Found\r\nLocation: http://evil.test/\r\nContent-Length: 0\r\n\r\n"
                               : "HTTP/1.1 201 Created\r\nX-Answer: yes\r\nContent-Length: 2\r\n\r\nok");
  });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  Json answer = Fetch({{"url", base + "/api/x"}, {"method", "POST"}, {"headers", {{"X-Token", "t"}}}, {"body", "{\"a\":\"b\"}"}});
  EXPECT_EQ(answer.at("status"), 201);
  EXPECT_EQ(answer.at("body"), "ok");
  // Header names come back in lower case: the server sends X-Answer.
  EXPECT_EQ(answer.at("headers").at("x-answer"), "yes");
  EXPECT_TRUE(seen.starts_with("POST /api/x HTTP/1.1\r\n")) << seen;
  EXPECT_NE(seen.find("X-Token: t\r\n"), std::string::npos);
  EXPECT_TRUE(seen.ends_with("{\"a\":\"b\"}"));
  // No method is given, and the server's "GET /moved" branch shows that GET is the default. The
  // 302 and its Location are returned as they are; following them would have led to another host.
  Json moved = Fetch({{"url", base + "/moved"}});
  EXPECT_EQ(moved.at("status"), 302);
  EXPECT_EQ(moved.at("headers").at("location"), "http://evil.test/");
}

TEST(HttpFetch, AStopAbortsARequestTheServerNeverAnswers) {
  std::promise<void> requested;
  test::LoopbackServer silent([&](int fd) {
    test::ReadRequest(fd);
    // Signals that the request has arrived, so the stop below hits a Fetch that is already waiting
    // for its answer.
    requested.set_value();
    char c;
    recv(fd, &c, 1, 0);  // until the server shuts the connection down
  });
  std::string error;
  Workers workers;
  // The exception is caught inside the worker and its text kept. `error` is read only after
  // StopAndJoin has joined the thread, so it needs no lock.
  workers.Start([&](std::stop_token stop) {
    try {
      Fetch({{"url", "http://127.0.0.1:" + std::to_string(silent.port()) + "/slow"}}, stop);
    } catch (const CommandError& e) {
      error = e.what();
    }
  });
  requested.get_future().wait();
  workers.StopAndJoin();
  // An abort is reported with its own text, which sets it apart from a network failure.
  EXPECT_EQ(error, platform::kHttpAborted);
}

}  // namespace
}  // namespace halovarde::bridge
