#include "src/preview.h"

namespace tavik {

void open_preview(const platform::AppHandle& app, const std::string& url) {
  (void)app;
  (void)url;
}

void open_external(const platform::AppHandle& app, const std::string& url) {
  (void)app;
  (void)url;
}

}  // namespace tavik
