// The installer's Qt front end as a module that setup's main() loads at run
// time: the installer must run on a PC that does not have Qt yet (Qt is among
// the files it installs), so the executable itself does not link it.
#pragma once

namespace kyr {
class SetupWindow;
}

extern "C" {

// The installer on a window; returns the exit status.
using KyrSetupOnWindow = int (*)(kyr::SetupWindow* window, void* context);

// Runs the installer on the Qt window. Returns -1, having done nothing, when
// Qt can open no window here.
using KyrSetupQtMain = int (*)(int argc, char** argv, bool (*close_requested)(), KyrSetupOnWindow run,
                               void* context);
}

inline constexpr const char* kSetupQtModuleName = "setup_qt";
inline constexpr const char* kSetupQtMainSymbol = "kyr_setup_qt_main";
