#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace ambrin::testing {

// An HTTP server on 127.0.0.1 and a free port, serving on its own thread while it lives.
// Register handlers on `server` before calling start().
class LocalHttpServer {
 public:
  httplib::Server server;

  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  ~LocalHttpServer() { stop(); }

  int port() const { return port_; }
  std::string url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int port_ = 0;
  std::thread thread_;
};

}  // namespace ambrin::testing
