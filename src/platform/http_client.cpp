/*
 * Sends HTTP requests through a libcurl easy handle and collects the response in memory,
 * optionally passing each piece of the body to a sink as it arrives. A client sets all options
 * afresh for each request, then libcurl calls the header and body callbacks, which share one
 * Transfer on the sender's stack. The header callback works out whether the final response has
 * begun. That decides how a failure is reported: as an error before that point, or afterwards as a
 * response carrying a body error.
 */
#include "platform/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace ambrin::http {
namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

// The state of one transfer, shared by the body and header callbacks.
struct Transfer {
  CURL* curl;
  Response* response;
  const BodySink* sink;
  bool follow_redirects;
  std::uint64_t max_body_bytes;
  bool too_long = false;
  // The headers of the final response have all arrived: what fails now is the body.
  bool answered = false;
  bool has_location = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // A limit of 0 means none. With a limit of 10 and 8 bytes held, a piece of 2 still fits; a piece
  // of 3 is refused whole and neither stored nor passed to the sink.
  if (transfer->max_body_bytes != 0 &&
      transfer->response->body.size() + size * count > transfer->max_body_bytes) {
    transfer->too_long = true;
    return 0;  // ends the transfer with a write error
  }
  transfer->response->body.append(data, size * count);
  if (*transfer->sink) {
    // The sender fills in the status only after the transfer, so it is fetched here for the sink,
    // which also finds this piece already appended to the body.
    curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &transfer->response->status);
    (*transfer->sink)(*transfer->response, std::string_view(data, size * count));
  }
  return size * count;
}

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The end of one header block: the final response's, unless it is an interim
// answer or a redirect that will be followed.
void on_headers_end(Transfer& transfer) {
  long status = 0;
  curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  const bool interim = status >= 100 && status < 200;
  // A 302 without a Location header leads nowhere, so it counts as the final response even when
  // redirects are followed.
  const bool followed =
      transfer.follow_redirects && transfer.has_location && is_followed_redirect(status);
  transfer.answered = !interim && !followed;
}

// libcurl hands over one whole header line per call, status lines and the closing blank line
// included. Returning any other count than it gave would end the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  auto& headers = transfer->response->headers;
  std::string line(data, size * count);
  auto colon = line.find(':');
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();  // a redirect starts a new response
    transfer->has_location = false;
  } else if (line == "\r\n" || line == "\n") {
    on_headers_end(*transfer);
  } else if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    // Header names ignore case, so they are stored in lower case, which the check for "location"
    // relies on.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    auto start = line.find_first_not_of(" \t", colon + 1);
    auto end = line.find_last_not_of(" \t\r\n");
    // For "X:\r\n" the value would start at index 2, but the last character that is not blank is
    // the colon at 1, so the value is empty.
    std::string value = start == std::string::npos || end < start
                            ? std::string()
                            : line.substr(start, end - start + 1);
    if (name == "location") transfer->has_location = true;
    headers.emplace_back(std::move(name), std::move(value));
  }
  return size * count;
}

// libcurl does not fill the error buffer for every failure; the general text for the code serves
// then.
std::string failure_text(CURLcode code, const char* error_text) {
  return error_text[0] ? error_text : curl_easy_strerror(code);
}

}  // namespace

void Client::HandleCleanup::operator()(void* handle) const {
  curl_easy_cleanup(handle);
}

Client::Client() {
  // Set up once, before the first handle is made, and shared by later clients.
  static CurlGlobal global;
  handle_.reset(curl_easy_init());
}

Result<Response> Client::send(const Request& request, const BodySink& sink) {
  CURL* c = handle_.get();
  if (!c) return err("cannot create an HTTP client");
  // Clears the previous request's options; open connections stay for reuse.
  curl_easy_reset(c);
  // libcurl does not copy the list, so it must live until the transfer is over.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(nullptr,
                                                                          curl_slist_free_all);
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    // Appending returns the head of the same list, so ownership is released first; otherwise reset
    // would free the list it is about to hold.
    header_list.reset(curl_slist_append(header_list.release(), line.c_str()));
  }
  Response response;
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // This changes only the method's name on the wire; whether a body is sent or expected is set by
  // the options further down.
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  if (!request.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  if (request.time_limit.count() > 0) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit.count()));
  }
  if (request.stall_limit.count() > 0) {
    // Gives up when the speed stays below one byte per second for the stall limit, so a long
    // transfer that keeps moving is not cut off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_limit.count()));
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
  // POST and PUT take this path even with an empty body, so that a length of 0 is announced. The
  // explicit size lets a body contain zero bytes.
  if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  // Without this libcurl would wait for the body that the answer's Content-Length describes but a
  // HEAD response never has.
  if (request.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  Transfer transfer{c, &response, &sink, request.follow_redirects, request.max_body_bytes};
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  char error_text[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  CURLcode code = curl_easy_perform(c);
  // The handle outlives this call and the buffer does not, so the handle must not keep its
  // address.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  // Needed even after `on_body` set it, since that happens only with a sink and a body. It stays 0
  // when no response came.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  if (code == CURLE_OK) return response;
  // Also covers a failure while following a redirect, since the redirect's own headers do not
  // count as an answer.
  if (!transfer.answered) {
    return err("error sending request for url (" + request.url +
               "): " + failure_text(code, error_text));
  }
  // The status, headers and the part of the body received so far are still returned, with the
  // failure beside them.
  response.body_error =
      "error reading response body from url (" + request.url + "): " +
      (transfer.too_long ? "longer than " + std::to_string(request.max_body_bytes) + " bytes"
                         : failure_text(code, error_text));
  return response;
}

Result<Response> send(const Request& request) {
  return send(request, BodySink());
}

Result<Response> send(const Request& request, const BodySink& sink) {
  auto response = Client().send(request, sink);
  // Callers of this form get a whole body or an error, never a partial response, though the sink
  // may already have seen some pieces.
  if (response && response->body_error) return err(*response->body_error);
  return response;
}

}  // namespace ambrin::http
