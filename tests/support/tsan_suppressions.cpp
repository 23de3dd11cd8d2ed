// ThreadSanitizer reads these suppressions at start-up when a test program is built
// with -fsanitize=thread. The system's cpp-httplib (the in-process test
// servers) is a prebuilt library without instrumentation: the hand-over of
// connections inside its thread pool is invisible to the sanitizer, which then
// reports races between its own worker threads. Only stacks that run through
// that library are silenced; the download code is checked in full.

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() {
    return "race:libcpp-httplib.so\n";
}
