/*
 * Polls a local HTTP server and checks when a changed answer turns into a servers-changed event. A
 * test sets the gateway's answer, calls poll_servers and looks at the digest kept in MonitorState,
 * the events in Emitted and the log lines of the monitor's target. The state lives on from poll to
 * poll, so a test can switch its url between a live and a dead server to play an outage. The last
 * two tests run the loop itself, with faked pauses that also decide when it ends.
 */
#include "monitor/monitor.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "support/fake_timing.hpp"
#include "support/local_http_server.hpp"
#include "support/log_capture.hpp"

namespace ambrin::monitor {
namespace {

using namespace std::chrono_literals;

// A stand-in for the gateway's status endpoint whose answer the test changes.
class FakeGateway {
 public:
  FakeGateway() {
    // Runs on a server thread while the test may be changing the answer, hence the lock around
    // both the answer and the list of ports.
    local.server.Get("/servers", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // The client's port identifies its connection: two requests with the same port came over the
      // same one.
      ports_.push_back(req.remote_port);
      res.status = status_;
      if (!breaks_off_) return res.set_content(body_, "application/json");
      // Announces more bytes than it sends before the connection closes.
      res.set_content_provider(body_.size() + 10, "application/json",
                               [body = body_](size_t, size_t, httplib::DataSink& sink) {
                                 // Sends the whole body, then returns false to make the server
                                 // give up the transfer, so the client is left waiting for ten
                                 // more bytes when the connection closes.
                                 sink.write(body.data(), body.size());
                                 return false;
                               });
    });
    local.start();
  }
  // Applies from the next request on. The defaults also undo an error status or a broken transfer
  // set by an earlier call.
  void answer(std::string body, int status = 200, bool breaks_off = false) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    status_ = status;
    breaks_off_ = breaks_off;
  }
  std::string url() const { return local.url("/servers"); }
  std::vector<int> client_ports() {
    std::lock_guard lock(mutex_);
    return ports_;
  }

  testing::LocalHttpServer local;

 private:
  std::mutex mutex_;
  std::string body_ = "[]";
  int status_ = 200;
  bool breaks_off_ = false;
  std::vector<int> ports_;
};

struct Emitted {
  std::vector<std::pair<std::string, nlohmann::json>> events;
  // The returned function writes through this object's address, so the object must stay in place
  // for as long as a monitor may call it.
  shell::EmitAll emit() {
    return [this](const std::string& event, const nlohmann::json& payload) {
      events.emplace_back(event, payload);
    };
  }
};

class MonitorTest : public ::testing::Test {
 protected:
  // Messages of the monitor's target, as "level|message".
  std::vector<std::string> lines() const {
    const std::string target = "ambrin_client_lib::monitor|";
    std::vector<std::string> found;
    for (const auto& line : capture_.lines()) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. "ambrin_client_lib::monitor|warning|data changed" is kept as "warning|data changed".
      if (line.rfind(target, 0) == 0) found.push_back(line.substr(target.size()));
    }
    return found;
  }

  FakeGateway gateway_;
  Emitted emitted_;
  testing::LogCapture capture_;
};

TEST_F(MonitorTest, RaisesOneEventPerChangeOfTheBodyNeverOnTheFirstFetch) {
  const std::string running = R"([{"id":"memory","status":"running"}])";
  const std::string connecting = R"([{"id":"memory","status":"connecting"}])";
  struct Step {
    std::string body;
    int status;
    bool changed;
  } steps[] = {
      {running, 200, false},          // first fetch only records
      {running, 200, false},          // byte-for-byte equal
      {connecting, 200, true},        // any byte differs
      {connecting + " ", 200, true},  // white space counts
      {connecting + " ", 200, false},
      {"<html>Internal Server Error</html>", 500, true},  // an error page is a body too
      {running, 200, true},
  };
  MonitorState state{gateway_.url(), emitted_.emit(), {}};
  std::size_t expected_events = 0;
  // One state serves all steps, so each body is compared with the one before it. The event count
  // runs 0, 0, 1, 2, 2, 3, 4.
  for (const auto& step : steps) {
    gateway_.answer(step.body, step.status);
    poll_servers(state);
    if (step.changed) ++expected_events;
    // Stops at the first wrong count, since the later ones build on it.
    ASSERT_EQ(emitted_.events.size(), expected_events) << step.body;
    // The digest has the same length for every body, the error page included.
    EXPECT_EQ(state.last_digest.size(), 32u);
  }
  for (const auto& [event, payload] : emitted_.events) {
    EXPECT_EQ(event, "servers-changed");
    EXPECT_EQ(payload, "changed");
  }
  // Also shows that the unchanged polls and the first one log nothing.
  EXPECT_EQ(lines(), std::vector<std::string>(expected_events, "warning|data changed"));
}

TEST_F(MonitorTest, FailedFetchWarnsAndKeepsTheLastDigest) {
  testing::LocalHttpServer stopped;
  stopped.start();
  // Taken while the server runs and used after it has stopped, so the address is well formed but
  // nobody listens there.
  const std::string dead_url = stopped.url("/servers");
  stopped.stop();

  // Failures before the first success leave nothing to compare with.
  MonitorState state{dead_url, emitted_.emit(), {}};
  poll_servers(state);
  EXPECT_TRUE(state.last_digest.empty());
  state.url = gateway_.url();
  poll_servers(state);
  const std::string digest = state.last_digest;
  ASSERT_EQ(digest.size(), 32u);

  // A gateway that comes back with the same list raises nothing.
  state.url = dead_url;
  poll_servers(state);
  EXPECT_EQ(state.last_digest, digest);
  state.url = gateway_.url();
  poll_servers(state);
  // The gateway still answers "[]", as it did before the outage. Had the failed poll cleared or
  // replaced the digest, this comparison would not hold.
  EXPECT_TRUE(emitted_.events.empty());

  // One that comes back with a different list raises the event at once.
  state.url = dead_url;
  poll_servers(state);
  gateway_.answer(R"([{"id":"memory","status":"error"}])");
  state.url = gateway_.url();
  poll_servers(state);
  // The digest from before the outage is what the new list is compared with, so a change during
  // the outage is not lost.
  EXPECT_EQ(emitted_.events.size(), 1u);

  auto found = lines();
  // Three failed polls and one change make four lines; the two successful polls without a change
  // add none.
  ASSERT_EQ(found.size(), 4u);
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(found[i].rfind("warning|Failed to fetch data: error sending request", 0), 0u)
        << found[i];
  }
  EXPECT_EQ(found[3], "warning|data changed");
}

TEST_F(MonitorTest, BodyThatBreaksOffIsDroppedWithoutALine) {
  MonitorState state{gateway_.url(), emitted_.emit(), {}};
  poll_servers(state);
  const std::string digest = state.last_digest;
  ASSERT_EQ(digest.size(), 32u);

  // The body has 34 bytes and the header announces 44, so the answer starts well with status 200
  // and fails only while the body is read.
  gateway_.answer(R"([{"id":"memory","status":"error"}])", 200, true);
  poll_servers(state);
  // Proves that the second poll did reach the gateway, so the unchanged digest comes from dropping
  // the answer and not from a request never made.
  EXPECT_EQ(gateway_.client_ports().size(), 2u);
  EXPECT_EQ(state.last_digest, digest);
  EXPECT_TRUE(emitted_.events.empty());
  EXPECT_TRUE(lines().empty());
}

TEST_F(MonitorTest, GatewayThatNeverAnswersIsAFailedFetchOnceTheTimeLimitPasses) {
  std::promise<void> release;
  testing::LocalHttpServer silent;
  // The request is accepted but gets no answer until release is set. The future is shared because
  // the server stores its handler in a copyable function, and a plain future cannot be copied.
  silent.server.Get("/servers", [answer = release.get_future().share()](const httplib::Request&,
                                                                        httplib::Response& res) {
    answer.wait();
    res.set_content("[]", "application/json");
  });
  silent.start();

  MonitorState state{gateway_.url(), emitted_.emit(), {}};
  poll_servers(state);
  const std::string digest = state.last_digest;
  ASSERT_EQ(digest.size(), 32u);

  state.url = silent.url("/servers");
  state.time_limit = 300ms;
  // Polls on another thread so that the test can stop waiting after 30 seconds if the time limit
  // has no effect.
  auto poll = std::async(std::launch::async, [&state] { poll_servers(state); });
  const auto ended = poll.wait_for(30s);
  // Set only after the outcome is recorded, so a late answer cannot pass for a kept time limit. It
  // has to come before get, or a poll still waiting for the handler would block the test.
  release.set_value();
  poll.get();
  ASSERT_EQ(ended, std::future_status::ready) << "the poll waited past its time limit";
  EXPECT_EQ(state.last_digest, digest);
  auto found = lines();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].rfind("warning|Failed to fetch data: error sending request", 0), 0u)
      << found[0];

  // The next poll goes on as usual.
  gateway_.answer(R"([{"id":"memory","status":"error"}])");
  state.url = gateway_.url();
  poll_servers(state);
  EXPECT_EQ(emitted_.events.size(), 1u);
}

TEST_F(MonitorTest, StartedLoopPausesOneToFourSecondsBeforeEachFetch) {
  testing::FakeTiming fake;
  fake.choices = {1, 4, 2, 3};
  // Three pauses let the loop go on and the fourth ends it, which gives four pauses but three
  // fetches.
  fake.pauses_allowed = 3;
  // The list changes between the second and the third fetch.
  fake.on_pause = [&](int index) {
    // Pauses are counted from 0, so index 2 is the third one, after two fetches of "[]".
    if (index == 2) gateway_.answer(R"([{"id":"time","status":"running"}])");
  };
  int spawned = 0;
  start_monitor(
      emitted_.emit(),
      [&](std::function<void()> task) {
        // Runs the loop right here instead of on a thread, so start_monitor returns once the loop
        // has ended and the checks need no waiting.
        ++spawned;
        task();
      },
      fake.timing(), gateway_.url());

  EXPECT_EQ(spawned, 1);
  EXPECT_EQ(fake.pauses, (std::vector<std::chrono::seconds>{1s, 4s, 2s, 3s}));
  for (const auto& range : fake.ranges) EXPECT_EQ(range, (std::pair<long long, long long>(1, 4)));
  EXPECT_EQ(emitted_.events.size(), 1u);
  // One client for the whole loop: every poll goes over its one connection.
  auto ports = gateway_.client_ports();
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports, std::vector<int>(3, ports[0]));
}

TEST_F(MonitorTest, LoopEndsBeforeFetchingWhenThePauseSaysSo) {
  testing::FakeTiming fake;
  monitor_servers(MonitorState{gateway_.url(), emitted_.emit(), {}}, fake.timing());
  // With pauses_allowed left at its default the first pause already ends the loop: it is recorded
  // and no second one follows.
  EXPECT_EQ(fake.pauses.size(), 1u);
  EXPECT_TRUE(lines().empty());
}

}  // namespace
}  // namespace ambrin::monitor
