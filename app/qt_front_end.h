// The Qt front end as a module that main() loads at run time.
//
// Why a module: linking Qt into the executable makes the dynamic loader map
// some fifty libraries before main() runs, about ten milliseconds in which a
// close signal kills the program before its handler exists, and a caller
// then reads the previous run's msg.txt. Loaded after main() has installed
// the close signals, Qt costs that time inside the program instead; a run
// without a display never loads it.
#pragma once

namespace kyr {
class Window;
}

extern "C" {

// The program on a window; returns the exit status.
using KyrRunOnWindow = int (*)(kyr::Window* window, void* context);

// Runs the program on the Qt window. Returns -1, having done nothing, when Qt
// can open no window here. close_requested is polled for SIGINT and SIGTERM.
using KyrQtMain = int (*)(int argc, char** argv, bool (*close_requested)(), KyrRunOnWindow run,
                          void* context);
}

// The module beside the executable (its name without the system's ending:
// termlink_qt.so on Linux) and its entry point.
inline constexpr const char* kQtModuleName = "termlink_qt";
inline constexpr const char* kQtMainSymbol = "kyr_qt_main";
