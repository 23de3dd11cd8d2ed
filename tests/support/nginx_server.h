#pragma once
// NginxServer: a real nginx (/usr/sbin/nginx) on a free 127.0.0.1 port, as the
// content-delivery endpoint of end-to-end download tests and benchmarks. Each
// server has its own temporary folder with the configuration, the served root
// folder, the pid file, the error and access logs and nginx's temp paths; it
// runs as a non-daemon child process (one process, no master) and is stopped
// at destruction. Stop() and Start() interrupt and restart it on the same
// port, to cut transfers in flight. The access log records method, URI, Range
// header and status of each request.
//
// Threading: one thread drives a server; it keeps no shared state.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qxtest {

class NginxServer {
  public:
    struct Options {
        // Directives added to the server block (e.g. "limit_rate 16m;").
        std::string serverDirectives;
    };

    static constexpr const char* kBinary = "/usr/sbin/nginx";
    // True when nginx is installed.
    static bool Available();

    explicit NginxServer(Options options = {});
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // The folder served at "/".
    const std::filesystem::path& root() const { return root_; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(std::string_view path) const;

    // Starts nginx (again) and waits until it accepts connections; throws
    // std::runtime_error with the error log when it cannot start.
    void Start();
    // Stops nginx at once (open transfers are cut) and waits for the process.
    void Stop();
    bool Running() const { return pid_ > 0; }

    // Lines of the access log: "<method> <uri> \"<range>\" <status>".
    std::vector<std::string> AccessLog() const;

  private:
    void WriteConfig();
    bool TryStart();

    Options options_;
    std::filesystem::path dir_;
    std::filesystem::path root_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace qxtest
