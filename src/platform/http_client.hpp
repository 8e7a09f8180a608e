#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace ambrin::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";
  std::string url{};
  Headers headers{};
  std::string body{};
  // Off: a redirect is answered as it is, for callers that check where it leads.
  bool follow_redirects = true;
  // The certificates to trust, in one PEM file; empty: the system's.
  std::string ca_file = {};
  // For the whole exchange, body included; zero: none.
  std::chrono::milliseconds time_limit{0};
  // The exchange fails once this long passes without a byte received; zero: never.
  std::chrono::seconds stall_limit{0};
  // The body may be at most this long, else the exchange fails as soon as it is longer;
  // zero: no bound.
  std::uint64_t max_body_bytes = 0;
};

struct Response {
  long status = 0;
  Headers headers;  // names in lower case, in the order received
  std::string body;
  // Set by `Client::send` when the answer arrived but its body broke off; `body`
  // then holds what was read.
  std::optional<std::string> body_error;
};

// Sees the body chunk by chunk as it arrives, with the final response's status and
// headers already filled in `head`.
using BodySink = std::function<void(const Response& head, std::string_view chunk)>;

// One HTTP client for a series of requests: its handle keeps connections open, so
// a later request to the same host reuses them. Used by one thread at a time.
class Client {
 public:
  Client();

  // Sends one request and reads the whole body. Redirects are followed and no time
  // limit is set, unless the request says otherwise. An error means no answer arrived
  // (in time); an answer whose body could not be read comes with `body_error`.
  Result<Response> send(const Request& request, const BodySink& sink = {});

 private:
  struct HandleCleanup {
    void operator()(void* handle) const;
  };
  std::unique_ptr<void, HandleCleanup> handle_;
};

// Sends one request on a client of its own and reads the whole body. An error is a
// transport failure, an unreadable body included, never an HTTP status.
Result<Response> send(const Request& request);

// As `send`, also handing each chunk of the body to `sink`; the body is still read whole.
Result<Response> send(const Request& request, const BodySink& sink);

inline Result<Response> get(std::string url, Headers headers = {}) {
  return send(Request{"GET", std::move(url), std::move(headers), {}});
}

}  // namespace ambrin::http
