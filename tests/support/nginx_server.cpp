#include "support/nginx_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace qxtest {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A port the kernel considers free right now.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("NginxServer: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("NginxServer: cannot pick a port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

bool NginxServer::Available() {
    return ::access(kBinary, X_OK) == 0;
}

NginxServer::NginxServer(Options options) : options_(std::move(options)) {
    auto pattern = (fs::temp_directory_path() / "qxnginx-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("NginxServer: mkdtemp failed");
    dir_ = pattern;
    root_ = dir_ / "root";
    fs::create_directories(root_);
    for (const char* sub : {"body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        fs::create_directories(dir_ / "temp" / sub);
    }
    // A port taken between the probe and nginx's bind: try another one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreePort();
        WriteConfig();
        if (TryStart()) return;
    }
    std::string log = ReadText(dir_ / "error.log");
    std::error_code ec;
    fs::remove_all(dir_, ec);
    throw std::runtime_error("NginxServer: nginx did not start: " + log);
}

NginxServer::~NginxServer() {
    Stop();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string NginxServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void NginxServer::WriteConfig() {
    auto d = dir_.string();
    std::ofstream conf(dir_ / "nginx.conf", std::ios::trunc);
    conf << "daemon off;\n"
         << "master_process off;\n"
         << "worker_processes 1;\n"
         << "pid " << d << "/nginx.pid;\n"
         << "error_log " << d << "/error.log warn;\n"
         << "events { worker_connections 512; }\n"
         << "http {\n"
         << "  default_type application/octet-stream;\n"
         << "  sendfile on;\n"
         << "  log_format ranges '$request_method $uri \"$http_range\" $status';\n"
         << "  access_log " << d << "/access.log ranges;\n"
         << "  client_body_temp_path " << d << "/temp/body;\n"
         << "  proxy_temp_path " << d << "/temp/proxy;\n"
         << "  fastcgi_temp_path " << d << "/temp/fastcgi;\n"
         << "  uwsgi_temp_path " << d << "/temp/uwsgi;\n"
         << "  scgi_temp_path " << d << "/temp/scgi;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << port_ << ";\n"
         << "    root " << root_.string() << ";\n"
         << "    " << options_.serverDirectives << "\n"
         << "  }\n"
         << "}\n";
}

bool NginxServer::TryStart() {
    std::string prefix = dir_.string() + "/";
    std::string conf = (dir_ / "nginx.conf").string();
    std::string log = (dir_ / "error.log").string();
    std::vector<std::string> args = {kBinary, "-p", prefix, "-c", conf, "-e", log};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, kBinary, nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("NginxServer: cannot run nginx");
    }
    auto give_up = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < give_up) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;  // it gave up
        if (Accepts(port_)) {
            pid_ = pid;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

void NginxServer::Start() {
    if (pid_ > 0) return;
    if (!TryStart()) {
        throw std::runtime_error("NginxServer: nginx did not start: " +
                                 ReadText(dir_ / "error.log"));
    }
}

void NginxServer::Stop() {
    if (pid_ <= 0) return;
    pid_t pid = pid_;
    pid_ = -1;
    ::kill(pid, SIGTERM);  // fast shutdown: open connections are closed
    auto give_up = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < give_up) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::vector<std::string> NginxServer::AccessLog() const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "access.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace qxtest
