#pragma once
// Runs a started session to its end: headless frames back to back, or a
// window's frames. In a browser the window's frames come from the page's
// frame callback: the call returns at once and the session lives on with
// the page.
#include <memory>

#include "app/Session.h"

namespace app {

int RunSession(std::unique_ptr<Session> session, bool headless);

}  // namespace app
