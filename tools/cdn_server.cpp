// A local content-delivery endpoint for the demo: serves a folder over HTTP on
// 127.0.0.1, with single and multiple byte ranges. Prints the port it listens
// on, then serves until stopped.
//
//   qx-cdn-server --root DIR [--port N] [--port-file FILE]

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {
httplib::Server* gServer = nullptr;
void Stop(int) {
    if (gServer) gServer->stop();
}
}  // namespace

int main(int argc, char** argv) {
    std::string root, portFile;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (arg == "--port" && i + 1 < argc)
            port = std::stoi(argv[++i]);
        else if (arg == "--port-file" && i + 1 < argc)
            portFile = argv[++i];
        else {
            std::cerr << "usage: qx-cdn-server --root DIR [--port N] [--port-file FILE]\n";
            return 2;
        }
    }
    if (root.empty()) {
        std::cerr << "qx-cdn-server: --root is required\n";
        return 2;
    }
    httplib::Server server;
    if (!server.set_mount_point("/", root)) {
        std::cerr << "qx-cdn-server: cannot serve " << root << "\n";
        return 1;
    }
    // The library answers a range with the end it was asked for even when
    // that lies past the last byte ("bytes 299990-999999/300000" for a file
    // of 300,000 bytes), while it sends only the bytes there are. So each
    // range's end is cut to the file's last byte here, after the file has
    // been read and before the library applies the ranges to it; a range
    // that starts past the end stays as asked (416).
    server.set_file_request_handler([](const httplib::Request& req, httplib::Response& res) {
        const auto size = static_cast<ssize_t>(res.body.size());
        for (auto& [first, last] : const_cast<httplib::Request&>(req).ranges)
            if (first >= 0 && first < size && last >= size) last = size - 1;
    });
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::fprintf(stderr, "[cdn] %s %s -> %d\n", req.method.c_str(), req.path.c_str(),
                     res.status);
    });
    int bound = port ? (server.bind_to_port("127.0.0.1", port) ? port : -1)
                     : server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) {
        std::cerr << "qx-cdn-server: cannot listen\n";
        return 1;
    }
    if (!portFile.empty()) std::ofstream(portFile) << bound << "\n";
    std::cout << bound << std::endl;
    gServer = &server;
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    server.listen_after_bind();
    return 0;
}
