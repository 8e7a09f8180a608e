/*
 * Serves the pages' files from memory: it checks the host, looks up the path in the asset table
 * and hands WebKit a stream over the body. The body is not copied, so its lifetime follows the
 * reference counts of the GLib objects.
 */
#include "shell/gtk/asset_scheme.hpp"

#include <libsoup/soup.h>

#include <string>

#include "shell/origin.hpp"

namespace ambrin::shell::gtk {

void answer_asset_request(WebKitURISchemeRequest* request, const context::AssetTable& assets) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (origin_of(uri ? uri : "") != kLocalOrigin) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, error);
    // WebKit does not take over the error, so it is freed here.
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto response = context::serve_asset(assets, path ? path : "/");
  // Moved to the heap because WebKit may read the stream after this function has returned; the
  // callback deletes the string with the last reference to the bytes.
  auto* body = new std::string(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(answer, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  // Without the header a page's fetch sees no content type.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
  // The response takes ownership of the headers, so they are not released below.
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  // Drops only this function's references; the request and stream keep what they still need.
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace ambrin::shell::gtk
