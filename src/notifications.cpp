/*
 * Posts desktop notices and sets or clears a red dot overlay on a window's taskbar button, with
 * the dot drawn pixel by pixel as RGBA bytes. Platform failures go to drop_failure and are never
 * returned.
 */
#include "src/notifications.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/modules/notifications/notifications.h"
#include "platform/runtime/debug_log.h"

namespace tavik {
namespace {

// The centre lies between the two middle pixels, so the disc is symmetric, and the radius leaves a
// one-pixel margin.
constexpr std::uint32_t BADGE_SIZE = 32;
constexpr float BADGE_CENTRE = 15.5f;
constexpr float BADGE_RADIUS = 14.5f;
// The bootstrap page's accent colour "#F0523D".
constexpr std::uint8_t BADGE_RED = 240;
constexpr std::uint8_t BADGE_GREEN = 82;
constexpr std::uint8_t BADGE_BLUE = 61;

}  // namespace

void notify_msg(const platform::AppHandle& app, const std::string& title, const std::string& body) {
  auto notice = platform::prepare_desktop_notice(app, title, body);
  // With no notice prepared, nothing is posted and nothing is logged.
  if (!notice) return;
  platform::drop_failure("post a notice", platform::post_desktop_notice(std::move(*notice)));
}

void set_badge(const platform::Window& caller_window, std::int64_t count) {
  std::optional<platform::PixelImage> image;
  // Any count below 1, negative included, leaves the image empty, which clears the overlay.
  if (count >= 1) image = badge_dot_image();
  platform::drop_failure("change the badge", platform::set_taskbar_overlay(caller_window, image));
}

platform::PixelImage badge_dot_image() {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(std::size_t{BADGE_SIZE} * BADGE_SIZE * 4);
  for (std::uint32_t y = 0; y < BADGE_SIZE; ++y) {
    for (std::uint32_t x = 0; x < BADGE_SIZE; ++x) {
      // Single precision throughout, so the edge values are the same wherever it is built.
      const float dx = static_cast<float>(x) - BADGE_CENTRE;
      const float dy = static_cast<float>(y) - BADGE_CENTRE;
      const float distance = std::sqrt(dx * dx + dy * dy);
      // Coverage is the depth inside the rim, clamped to 0..1. For example, pixel (15, 15) is 0.71
      // from the centre and gets alpha 255, while pixel (0, 15) is 15.51 away and gets 0.
      const float coverage = std::clamp(BADGE_RADIUS - distance, 0.0f, 1.0f);
      const float alpha = std::clamp(coverage * 255.0f, 0.0f, 255.0f);
      pixels.insert(pixels.end(),
                    {BADGE_RED, BADGE_GREEN, BADGE_BLUE, static_cast<std::uint8_t>(alpha)});
    }
  }
  return platform::PixelImage(BADGE_SIZE, BADGE_SIZE, std::move(pixels));
}

}  // namespace tavik
