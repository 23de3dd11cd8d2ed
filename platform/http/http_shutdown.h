#pragma once
// HttpShutdown: the process-wide switch that ends every HTTP transfer when
// the program shuts down, so that no thread waits for a slow server at exit.
// Begin() cancels the transfers in flight (the web requests on the network
// thread at once, each blocking client at its next progress check, within
// about a second) and makes every later web transfer fail at once, until
// Reset(). Local file reads are not affected.
//
// Threading: every call is safe from any thread (one atomic flag).

namespace platform {

class HttpShutdown {
  public:
    // The text a cancelled or refused transfer reports.
    static constexpr const char* kCancelledText = "Transfer cancelled: shutting down";

    // Sets up the HTTP library for the process. An owner of worker threads
    // that make HTTP calls calls it before it starts them: the library's
    // clean-up at exit then comes only after those threads are joined.
    static void Prepare();

    static void Begin();
    static bool Active();
    // Lets transfers run again (tests; a player that restarts its session).
    static void Reset();
};

}  // namespace platform
