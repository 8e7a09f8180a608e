#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace ambrin::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
  // Off: a redirect is answered as it is, for callers that check where it leads.
  bool follow_redirects = true;
  // The certificates to trust, in one PEM file; empty: the system's.
  std::string ca_file = {};
};

struct Response {
  long status = 0;
  Headers headers;  // names in lower case, in the order received
  std::string body;
};

// Sends one request and reads the whole body. Redirects are followed and no
// time limit is set; an error is a transport failure, never an HTTP status.
Result<Response> send(const Request& request);

// Sees the body chunk by chunk as it arrives, with the final response's status and
// headers already filled in `head`.
using BodySink = std::function<void(const Response& head, std::string_view chunk)>;

// As `send`, also handing each chunk of the body to `sink`; the body is still read whole.
Result<Response> send(const Request& request, const BodySink& sink);

inline Result<Response> get(std::string url, Headers headers = {}) {
  return send(Request{"GET", std::move(url), std::move(headers), {}});
}

}  // namespace ambrin::http
