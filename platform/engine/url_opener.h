#pragma once
// The platform's URL opener: hands a link (web page, "mailto:" mail link) to
// whatever the device opens it with. The player or a test installs the
// handler; without one the link is only logged. A handler may raise an error,
// which reaches the caller of Open.
// Threading: Open and SetHandler may be called from any thread; the handler
// runs on the calling thread, outside the opener's lock.

#include <functional>
#include <string>

namespace platform {

class UrlOpener {
  public:
    using Handler = std::function<void(const std::string& url)>;

    static void Open(const std::string& url);
    // Installs the handler (an empty one restores the logging default).
    static void SetHandler(Handler handler);
};

}  // namespace platform
