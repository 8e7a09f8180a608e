/*
 * Lets a page make an HTTP request in steps that pass resource ids along. `fetch` checks the
 * page's config, stores the request in the ResourceTable and answers its id. `fetch_send` takes
 * that id, sends the request through `spawn` and answers the status, the headers and the id of the
 * stored body, which `fetch_read_body` turns into a list of bytes. The first address and each
 * redirect must pass `http_scope_allows` before anything is sent there.
 */
#include "shell/facilities/facilities.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include "platform/http_client.hpp"
#include "shell/facilities/permissions.hpp"
#include "shell/facility_args.hpp"

namespace ambrin::shell {
namespace {

using nlohmann::json;

struct PendingRequest : Resource {
  explicit PendingRequest(http::Request r) : request(std::move(r)) {}
  http::Request request;
  std::atomic<bool> cancelled = false;
};

// The body waits under its own id, so `fetch_send` can answer with the status and headers alone.
struct ReceivedBody : Resource {
  explicit ReceivedBody(std::string b) : body(std::move(b)) {}
  std::string body;
};

// The characters HTTP permits in a method or header name. A space, colon or line break fails, as
// does an empty text.
bool is_token(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string::npos;
  });
}

// A line break would end the header early and start another. An empty value is accepted.
bool is_header_value(const std::string& text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

Error invalid_config(const std::string& detail) {
  return err("invalid args `clientConfig` for command `fetch`: " + detail);
}

// Only the url is required: a config with nothing else yields a GET without headers or body.
// Absent or null `headers` and `data` count as empty, while one of another form is an error.
Result<http::Request> read_request(const Invocation& invocation) {
  auto config = value_arg(invocation, "clientConfig");
  if (!config) return config.error_value();
  if (!config->is_object()) return invalid_config("expected an object");
  http::Request request;
  request.method = config->value("method", "GET");
  // "post" becomes "POST", which the redirect rule in `send_within_scope` compares against.
  std::transform(request.method.begin(), request.method.end(), request.method.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (!is_token(request.method)) return invalid_config("invalid method " + request.method);
  auto url = config->find("url");
  if (url == config->end() || !url->is_string()) return invalid_config("missing url");
  request.url = url->get<std::string>();
  if (!http_scope_allows(request.url)) {
    return err("url not allowed on the configured scope: " + request.url);
  }
  if (auto headers = config->find("headers"); headers != config->end() && !headers->is_null()) {
    if (!headers->is_array()) return invalid_config("headers must be a list of pairs");
    for (const auto& pair : *headers) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return invalid_config("headers must be a list of pairs");
      }
      auto name = pair[0].get<std::string>();
      auto value = pair[1].get<std::string>();
      if (!is_token(name) || !is_header_value(value)) return invalid_config("invalid header");
      // Appended in the page's order, so a name given twice stays as two headers.
      request.headers.emplace_back(std::move(name), std::move(value));
    }
  }
  if (auto data = config->find("data"); data != config->end() && !data->is_null()) {
    if (!data->is_array()) return invalid_config("data must be a list of bytes");
    for (const auto& byte : *data) {
      if (!byte.is_number_integer() || byte.get<int>() < 0 || byte.get<int>() > 255) {
        return invalid_config("data must be a list of bytes");
      }
      // The cast keeps the bit pattern where char is signed: 255 is stored as -1, and
      // `fetch_read_body` turns it back into 255 by reading unsigned chars.
      request.body.push_back(static_cast<char>(byte.get<int>()));
    }
  }
  return request;
}

// `location` taken relative to `base`, as a browser follows a redirect.
Result<std::string> resolve_url(const std::string& base, const std::string& location) {
  // Frees the handle on every return path; a failed curl_url() gives null and ends in the error
  // below.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  char* text = nullptr;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK ||
      curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
    return err("invalid redirect location " + location);
  }
  // Copied first, because the buffer belongs to curl and must go back through curl_free.
  std::string resolved = text;
  curl_free(text);
  return resolved;
}

// Sends the request and follows its redirects while they stay within the scope; `request`
// ends as the last one sent.
Result<http::Response> send_within_scope(http::Request& request) {
  constexpr int kMaxRedirects = 10;
  // The client must not follow redirects itself, or it would reach addresses the scope check below
  // has not seen.
  request.follow_redirects = false;
  for (int redirects = 0;; ++redirects) {
    auto response = http::send(request);
    if (!response || response->status < 300 || response->status > 399) return response;
    // Compares the exact lower-case spelling, so it relies on `http::send` giving header names in
    // lower case.
    auto location = std::find_if(response->headers.begin(), response->headers.end(),
                                 [](const auto& header) { return header.first == "location"; });
    // A 3xx answer that names no location, such as a 304, is the final answer.
    if (location == response->headers.end()) return response;
    // Counts the redirects already followed: after ten of them, the eleventh response fails here
    // if it redirects again.
    if (redirects == kMaxRedirects) return err("too many redirects for url " + request.url);
    auto next = resolve_url(request.url, location->second);
    if (!next) return next.error_value();
    if (!http_scope_allows(*next)) {
      return err("url not allowed on the configured scope: " + *next);
    }
    // A 303 turns any method into GET, but a 301 or 302 only a POST. A PUT answered with 302 stays
    // a PUT, and 307 or 308 keeps method and body.
    if (response->status == 303 ||
        ((response->status == 301 || response->status == 302) && request.method == "POST")) {
      request.method = "GET";
      request.body.clear();
    }
    // The next round sends to this address and resolves a relative location against it.
    request.url = std::move(*next);
  }
}

Error invalid_rid(std::uint32_t rid) {
  return err("resource id " + std::to_string(rid) + " is invalid");
}

}  // namespace

void add_http_facility(FacilityRegistry& registry, ResourceTable& resources, Spawn spawn) {
  registry.add("plugin:http|fetch", [&resources](const Invocation& invocation, Reply reply) {
    auto request = read_request(invocation);
    if (!request) return reply(request.error_value());
    reply(json(resources.add(std::make_shared<PendingRequest>(std::move(*request)))));
  });

  registry.add("plugin:http|fetch_cancel", [&resources](const Invocation& invocation, Reply reply) {
    auto rid = rid_arg(invocation);
    if (!rid) return reply(rid.error_value());
    auto pending = resources.get<PendingRequest>(*rid);
    if (!pending) return reply(invalid_rid(*rid));
    pending->cancelled = true;
    reply(json());
  });

  registry.add(
      "plugin:http|fetch_send", [&resources, spawn](const Invocation& invocation, Reply reply) {
        auto rid = rid_arg(invocation);
        if (!rid) return reply(rid.error_value());
        auto pending = resources.get<PendingRequest>(*rid);
        if (!pending) return reply(invalid_rid(*rid));
        resources.close(*rid);
        if (pending->cancelled) return reply(err("Request canceled"));
        // The work may run after this handler has returned, so it owns `reply`, while `resources`
        // is a reference and must outlive it.
        spawn([&resources, pending, reply = std::move(reply)] {
          // A copy, because following redirects rewrites the url and may change the method and
          // body.
          auto request = pending->request;
          auto response = send_within_scope(request);
          if (pending->cancelled) return reply(err("Request canceled"));
          if (!response) return reply(response.error_value());
          json headers = json::array();
          for (const auto& [name, value] : response->headers) headers.push_back({name, value});
          auto body_rid = resources.add(std::make_shared<ReceivedBody>(std::move(response->body)));
          reply(json{{"status", response->status},
                     {"statusText", ""},
                     {"url", request.url},
                     {"headers", std::move(headers)},
                     {"rid", body_rid}});
        });
      });

  registry.add("plugin:http|fetch_read_body",
               [&resources](const Invocation& invocation, Reply reply) {
                 auto rid = rid_arg(invocation);
                 if (!rid) return reply(rid.error_value());
                 auto received = resources.get<ReceivedBody>(*rid);
                 if (!received) return reply(invalid_rid(*rid));
                 // The body can be fetched once: its id closes here, while `received` still holds
                 // the bytes for the loop.
                 resources.close(*rid);
                 json bytes = json::array();
                 for (unsigned char c : received->body) bytes.push_back(c);
                 reply(std::move(bytes));
               });
}

}  // namespace ambrin::shell
