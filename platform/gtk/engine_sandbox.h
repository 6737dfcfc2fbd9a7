// Confining the engine's page processes: a page's process cannot read the user's files or reach
// the session bus directly, even if a page exploits the engine.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace platform::gtk {

// Why this machine cannot confine page processes (the confining helpers are missing or the kernel
// allows no namespaces for them), or nothing when it can. Reads only files, runs nothing.
std::optional<std::string> sandbox_unavailable_reason();

// Before the first page process starts, on the UI thread: confines the context's page processes
// when the machine can, else says once on standard error that they run unconfined and goes on.
// Returns whether they are confined.
bool confine_page_processes(WebKitWebContext* context);

}  // namespace platform::gtk
