// The debug log of dropped failures: off by default, and never the error's text when on.
#include "platform/runtime/debug_log.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(DebugLog, NamesStepAndKindButNeverTheText) {
  struct Case {
    bool on;
    Result<void> result;
    const char* line;  // the whole of standard error
  };
  const Case cases[] = {
      // The text may hold a page's address or words: only the step and the kind are written.
      {true, Error{"https://secret.example/?token=t0k3n", ErrorKind::failed},
       "debug: dropped failure: step (failed)\n"},
      {true, Error{"안녕 message body", ErrorKind::window_closed},
       "debug: dropped failure: step (window_closed)\n"},
      // A kind with a finer code names the code too.
      {true, Error{"text", ErrorKind::update, 12}, "debug: dropped failure: step (update 12)\n"},
      {true, Result<void>(), ""},                     // nothing failed
      {false, Error{"text", ErrorKind::system}, ""},  // off: nothing at all
  };
  for (const Case& c : cases) {
    enable_debug_log(c.on);
    ::testing::internal::CaptureStderr();
    drop_failure("step", c.result);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
  enable_debug_log(false);
}

}  // namespace
}  // namespace platform
