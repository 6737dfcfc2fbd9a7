// The preview window and addresses opened outside the shell.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/app_handle.h"
#include "platform/runtime/window_types.h"

namespace tavik {

inline constexpr std::string_view PREVIEW_WINDOW_LABEL = "preview";
inline constexpr std::string_view PREVIEW_WINDOW_TITLE = "타빅 미리보기";
inline constexpr platform::LogicalSize PREVIEW_INNER_SIZE{980, 740};

// Command open_preview (UI thread): shows an address of the remembered company server's origin, or
// https on one of the service hosts, in window "preview", replacing its page when it is open and
// opening it otherwise. Any other text is ignored; every failure is dropped.
void open_preview(const platform::AppHandle& app, const std::string& url);

// Command open_external (UI thread): hands a text starting with "https://", "http://" or "mailto:"
// (exact case) to the system's default handler as it is; ignores any other. A failure is dropped.
void open_external(const platform::AppHandle& app, const std::string& url);

}  // namespace tavik
