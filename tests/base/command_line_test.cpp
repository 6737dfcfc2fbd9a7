// The process's own command line, read once for every layer.
#include "platform/base/command_line.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CommandLine, IsTheArgumentVectorTheProgramWasStartedWith) {
  // GoogleTest keeps the arguments main received; the kernel's copy must match them one for one.
  EXPECT_EQ(own_command_line(), testing::internal::GetArgvs());
}

}  // namespace
}  // namespace platform
