// The program's entry function.
#pragma once

namespace tavik {

// Assembles the application on the real backend, builds it and runs its event loop. Called once
// by main on the main thread; never returns.
[[noreturn]] void run_shell();

}  // namespace tavik
