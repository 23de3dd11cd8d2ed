#pragma once
// RedirectCheck: a caller's own rule for where one request may go, asked
// before each redirect hop is followed, after the platform's rules (http and
// https only, never from https to http) have let the hop pass. It gets the
// hop's absolute target URL; false refuses the hop, and the request ends as
// a network error without the target being asked anything. An empty check
// adds no rule.
//
// Threading: it runs on the thread of the transfer (the network thread for a
// WebRequest, the calling thread for the blocking client), so it should
// judge from values it holds, not from state another thread may write.

#include <functional>
#include <string>

namespace platform {

using RedirectCheck = std::function<bool(const std::string& target)>;

}  // namespace platform
