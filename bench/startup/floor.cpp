// The engine's floor: one GTK window with one WebKitGTK view showing the address given as the
// only argument, and an "app-bridge" scheme that answers every request with null at once.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

// Answers every app-bridge request with the 4-byte JSON body null and an
// Access-Control-Allow-Origin header that echoes the request's Origin, or * when there is no
// Origin or no headers were sent.
void answer_null(WebKitURISchemeRequest* request, gpointer) {
  static const char BODY[] = "null";
  // BODY is static and no destroy function is given, so the stream reads the constant in place and
  // never frees it.
  GInputStream* stream = g_memory_input_stream_new_from_data(BODY, 4, nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, 4);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  SoupMessageHeaders* sent = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = sent ? soup_message_headers_get_one(sent, "Origin") : nullptr;
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin ? origin : "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Both local references are dropped only after the request has been finished with the response.
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  // gtk_init may strip its own options from argv first, so the check counts what is left; without
  // an address the process exits with 2.
  if (argc < 2) return 2;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "app-bridge", answer_null, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marking the scheme secure and CORS-enabled lets the loaded page fetch from it, with
  // answer_null supplying the matching Allow-Origin header.
  webkit_security_manager_register_uri_scheme_as_secure(security, "app-bridge");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app-bridge");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window ends gtk_main, after which main returns 0.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  return 0;
}
