// The local game server of the demo: the cloud-save paths "/login", "/merge"
// and "/user" on 127.0.0.1, players kept in a SQLite file. Prints the port it
// listens on, then serves until stopped. The token it expects is the client's
// default (NetUtilsSettings) unless QX_GAME_SERVER_TOKEN names another.
//
//   qx-game-server --db FILE [--port N] [--port-file FILE]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "storage/net_utils.h"
#include "tools/game_server.h"

namespace {
qxtools::GameServer* gServer = nullptr;
void Stop(int) {
    if (gServer) gServer->Stop();
}
}  // namespace

int main(int argc, char** argv) {
    std::string db, portFile;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--db" && i + 1 < argc)
            db = argv[++i];
        else if (arg == "--port" && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (arg == "--port-file" && i + 1 < argc)
            portFile = argv[++i];
        else {
            std::cerr << "usage: qx-game-server --db FILE [--port N] [--port-file FILE]\n";
            return 2;
        }
    }
    if (db.empty()) {
        std::cerr << "qx-game-server: --db is required\n";
        return 2;
    }
    qxtools::GameServer::Options options;
    options.database = db;
    options.port = port;
    const char* token = std::getenv("QX_GAME_SERVER_TOKEN");
    options.token = token && *token ? token : Qx::Utils::DataSync::NetUtilsSettings{}.accessToken;
    try {
        qxtools::GameServer server(options);
        if (!portFile.empty()) std::ofstream(portFile) << server.port() << "\n";
        std::cout << server.port() << std::endl;
        gServer = &server;
        std::signal(SIGTERM, Stop);
        std::signal(SIGINT, Stop);
        server.Wait();
        gServer = nullptr;
        for (const auto& r : server.Requests())
            std::fprintf(stderr, "[game] %s %s\n", r.method.c_str(), r.target.c_str());
    } catch (const std::exception& e) {
        std::cerr << "qx-game-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
