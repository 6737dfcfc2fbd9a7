// Main-frame navigations decided before anything is sent. The engine's navigation action does not
// say which frame navigates, so the backend decides every navigation at the action and tells the
// page's web process extension its verdict; the extension, which recognises the main frame's own
// request (and each redirect) before it leaves, turns a refused one into a local failure and
// reports it back, and only then is the refusal handed on. The main frame's response is checked
// once more as a last line. UI thread throughout.
#pragma once

#include <deque>
#include <string>

#include "platform/url/address.h"

namespace platform::gtk {

class GtkBackend;
struct ViewRecord;

// One navigation decided at its action.
struct NavigationDecision {
  std::string engine_address;       // as the engine requests it, without fragment
  ParsedAddress target;             // canonical form; empty when it could not be read
  bool allowed = false;             // the filter's answer (true without a filter)
  bool from_network_local = false;  // the local origin's name: loaded from the assets instead
  bool user_gesture = false;
  bool settled = false;  // the refusal was handed on, or the address loaded anew
};

// The recent decisions of one view, newest last, bounded.
using NavigationDecisions = std::deque<NavigationDecision>;

// Points the engine at the web process extension (and lets it into the engine's sandbox) and
// registers the refusing scheme. Before the first web view.
void install_navigation_guard(GtkBackend& backend);

// Connects the view's navigation signals. After the view is built.
void connect_navigation_guard(ViewRecord& record);

// Where the web process extension is looked for: beside the program, in
// <folder of the program>/../lib/<program's file name>/web-extensions.
std::string web_extension_folder();

}  // namespace platform::gtk
