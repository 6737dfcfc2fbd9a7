// The run-time grant that lets a company server's pages call the same commands as the cloud's.
#pragma once

#include <string>

#include "platform/runtime/app_handle.h"
#include "platform/url/address.h"

namespace tavik {

// The grant document for `origin` (scheme, host, explicit port) as compact JSON text. Depends on
// the origin alone. Hosts holding pattern syntax are escaped so the patterns cover exactly it.
std::string server_grant_document(const platform::ParsedAddress& origin);

// Adds the grant for `origin` to the application's live command grants, beside every grant given
// before. Nothing is reported: a document the platform refuses leaves the server ungranted.
// UI thread (setup hook and set_server).
void grant_server_commands(const platform::AppHandle& app, const platform::ParsedAddress& origin);

}  // namespace tavik
