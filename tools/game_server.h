#pragma once
// GameServer: a local game server for the cloud save, for the demo and the
// tests. It plays the protocol's three paths over HTTP on 127.0.0.1 and keeps
// its players in its own SQLite file:
//
//   POST   /login   {"deviceId"|"idfv": ..., ...}: a known device answers 2000
//                   with the player's record (its data plus "uuid",
//                   "playerId", "opVersion"); an unknown one creates a player
//                   and answers 2001 with "uuid" and "playerId"; when the
//                   "deviceId" and the "idfv" belong to two players it answers
//                   3030 with both records as an array.
//   PUT    /user    the uploaded keys with "uuid" and "opVersion": accepted
//                   (2000) when the sent opVersion is at least the server's,
//                   which becomes the sent one + 1 (the client counts the
//                   attempt the same way); else 3010 with the server's record.
//                   An unknown uuid answers 4041; an opVersion at the largest
//                   64-bit value, which cannot be raised, 5000.
//   PUT    /merge   {"use": record, "deprecated": record|null}: the "use"
//                   record becomes the data of its player (its opVersion is
//                   taken over); a deprecated player of another uuid is
//                   removed and its device ids go to the kept one. 2000.
//   DELETE /user    {"uuid": ...}: removes the player, 2000 (4041 if unknown).
//
// Every request must carry the "Token" header with the server's token: one
// without it is answered HTTP 401 from its headers alone, its body never
// read, and is not recorded. A body longer than maxBodyBytes is refused with
// HTTP 413 (and not recorded either): from its headers when its declared
// length is longer, else (chunked, or without a length) as soon as the bytes
// read pass the budget; nothing past it is read. A header block longer than
// maxHeaderBytes is answered 431, one not complete within headerTimeout 408,
// and a client slow with its headers keeps no other waiting
// (HeaderGateServer). Accepted
// requests are recorded (method, target with its query, body, Content-Type
// and User-Agent; never the token itself) in memory and in the table
// "requests". A scripted fault answers the next accepted requests to a path
// with a fixed HTTP status.
//
// Header-only, so that test programs can run it in-process. Threading: the
// HTTP server's threads serve requests (HeaderGateServer); every public
// method may be called from any thread (one lock guards the database and the
// records).

#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/header_gate_server.h"

namespace qxtools {

class GameServer {
  public:
    using Json = nlohmann::ordered_json;

    struct Options {
        std::filesystem::path database;
        std::string token;
        int port = 0;  // 0: an ephemeral port
        // The longest request body read; a player's record is a few KiB.
        size_t maxBodyBytes = size_t{4} << 20;
        // The longest header block read (request line and headers).
        size_t maxHeaderBytes = size_t{64} << 10;
        // The time a client has to send its whole header block.
        std::chrono::milliseconds headerTimeout{10000};
    };

    struct Request {
        std::string method;
        std::string path;
        std::string target;  // path and query as requested
        std::string body;
        std::string contentType;
        std::string userAgent;
        bool tokenOk = false;  // true for every recorded request
    };

    struct Fault {
        int status = 500;
        std::string body;
        int count = 1;  // requests it answers; -1: every one
    };

    explicit GameServer(Options options)
        : options_(std::move(options)),
          server_({.maxHeaderBytes = options_.maxHeaderBytes,
                   .headerTimeout = options_.headerTimeout}) {
        OpenDatabase();
        // The library's own limit on a declared length, behind the check below.
        server_.set_payload_max_length(options_.maxBodyBytes);
        // The token and a declared length are checked on the headers, before
        // any body is read; a client that waits for "100 Continue" is refused
        // before it sends one.
        server_.set_expect_100_continue_handler(
            [this](const httplib::Request& q, httplib::Response& r) { return Admit(q, r); });
        server_.set_pre_routing_handler([this](const httplib::Request& q, httplib::Response& r) {
            return Admit(q, r) == 100 ? httplib::Server::HandlerResponse::Unhandled
                                      : httplib::Server::HandlerResponse::Handled;
        });
        // Every method with a body reads it here, under the budget (the
        // library would read a chunked body, or one without a length, whole).
        using Reader = httplib::ContentReader;
        server_.Post("/login",
                     [this](const httplib::Request& q, httplib::Response& r, const Reader& read) {
                         Serve(q, r, read, &GameServer::Login);
                     });
        server_.Put("/user",
                    [this](const httplib::Request& q, httplib::Response& r, const Reader& read) {
                        Serve(q, r, read, &GameServer::Upload);
                    });
        server_.Put("/merge",
                    [this](const httplib::Request& q, httplib::Response& r, const Reader& read) {
                        Serve(q, r, read, &GameServer::Merge);
                    });
        server_.Delete("/user",
                       [this](const httplib::Request& q, httplib::Response& r, const Reader& read) {
                           Serve(q, r, read, &GameServer::Remove);
                       });
        auto other = [this](const httplib::Request& q, httplib::Response& r, const Reader& read) {
            auto body = ReadBody(q, r, read);
            if (!body) return;
            Record(q, *body);
            r.status = 404;
        };
        server_.Get(".*", [this](const httplib::Request& q, httplib::Response& r) {
            Record(q, q.body);
            r.status = 404;
        });
        server_.Post(".*", other);
        server_.Put(".*", other);
        server_.Patch(".*", other);
        server_.Delete(".*", other);
        port_ = options_.port
                    ? (server_.bind_to_port("127.0.0.1", options_.port) ? options_.port : -1)
                    : server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("GameServer: cannot listen on 127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~GameServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
        if (db_) sqlite3_close(db_);
    }
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>".
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Blocks until Stop() (for the program).
    void Wait() {
        if (thread_.joinable()) thread_.join();
    }
    void Stop() { server_.stop(); }

    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<Request> RequestsFor(const std::string& method, const std::string& path) const {
        std::vector<Request> out;
        for (auto& r : Requests())
            if (r.method == method && r.path == path) out.push_back(r);
        return out;
    }
    void ClearRequests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }
    void SetFault(const std::string& path, Fault fault) {
        std::lock_guard lock(mutex_);
        faults_[path] = std::move(fault);
    }
    void ClearFault(const std::string& path) {
        std::lock_guard lock(mutex_);
        faults_.erase(path);
    }

    // The stored record of a player (data, "uuid", "playerId", "opVersion"),
    // or null.
    Json Player(const std::string& uuid) const {
        std::lock_guard lock(mutex_);
        auto p = Find("uuid", uuid);
        return p ? RecordOf(*p) : Json();
    }
    // Stores a player as given (for tests that need one the server knows).
    void PutPlayer(const std::string& uuid, const std::string& playerId,
                   const std::string& deviceId, const std::string& idfv, long long opVersion,
                   Json data = Json::object()) {
        std::lock_guard lock(mutex_);
        Save({uuid, playerId, deviceId, idfv, opVersion, std::move(data)});
    }
    size_t PlayerCount() const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        Query("SELECT COUNT(*) FROM players", {},
              [&](sqlite3_stmt* s) { n = static_cast<size_t>(sqlite3_column_int64(s, 0)); });
        return n;
    }

  private:
    struct Stored {
        std::string uuid, playerId, deviceId, idfv;
        long long opVersion = 0;
        Json data = Json::object();
    };
    struct Reply {
        int code = 2000;
        std::string message = "ok";
        Json result;
    };
    using Handler = Reply (GameServer::*)(const Json& body);

    void OpenDatabase() {
        if (sqlite3_open(options_.database.string().c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("GameServer: cannot open " + options_.database.string());
        Exec(
            "CREATE TABLE IF NOT EXISTS players(uuid TEXT PRIMARY KEY, playerId TEXT, "
            "deviceId TEXT, idfv TEXT, opVersion INTEGER, data TEXT)");
        Exec(
            "CREATE TABLE IF NOT EXISTS requests(id INTEGER PRIMARY KEY AUTOINCREMENT, method "
            "TEXT, target TEXT, body TEXT, tokenOk INTEGER)");
    }
    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string text = error ? error : "sqlite error";
            sqlite3_free(error);
            throw std::runtime_error("GameServer: " + text);
        }
    }
    // One statement with text or integer parameters bound in order.
    template <class Row>
    void Query(const char* sql, const std::vector<std::optional<std::string>>& params,
               Row&& row) const {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("GameServer: ") + sqlite3_errmsg(db_));
        for (size_t i = 0; i < params.size(); ++i) {
            int index = static_cast<int>(i) + 1;
            if (params[i])
                sqlite3_bind_text(s, index, params[i]->c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(s, index);
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string("GameServer: ") + sqlite3_errmsg(db_));
    }
    void Run(const char* sql, const std::vector<std::optional<std::string>>& params) {
        Query(sql, params, [](sqlite3_stmt*) {});
    }
    static std::string Column(sqlite3_stmt* s, int i) {
        auto* t = sqlite3_column_text(s, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    // Only the columns "uuid", "deviceId" and "idfv" are looked up.
    std::optional<Stored> Find(const std::string& column, const std::string& value) const {
        std::string sql =
            "SELECT uuid, playerId, deviceId, idfv, opVersion, data FROM players WHERE " + column +
            " = ?1";
        std::optional<Stored> out;
        Query(sql.c_str(), {value}, [&](sqlite3_stmt* s) {
            Stored p;
            p.uuid = Column(s, 0);
            p.playerId = Column(s, 1);
            p.deviceId = Column(s, 2);
            p.idfv = Column(s, 3);
            p.opVersion = sqlite3_column_int64(s, 4);
            p.data = Json::parse(Column(s, 5), nullptr, false);
            if (!p.data.is_object()) p.data = Json::object();
            out = std::move(p);
        });
        return out;
    }
    void Save(const Stored& p) {
        Run("INSERT OR REPLACE INTO players(uuid, playerId, deviceId, idfv, opVersion, data) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
            {p.uuid, p.playerId, p.deviceId, p.idfv, std::to_string(p.opVersion), p.data.dump()});
    }
    static Json RecordOf(const Stored& p) {
        Json record = p.data;
        record["uuid"] = p.uuid;
        record["playerId"] = p.playerId;
        record["opVersion"] = p.opVersion;
        if (!p.deviceId.empty()) record["deviceId"] = p.deviceId;
        if (!p.idfv.empty()) record["idfv"] = p.idfv;
        return record;
    }
    static std::string Text(const Json& body, const char* key) {
        auto it = body.find(key);
        return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    }

    bool TokenOk(const httplib::Request& q) const {
        return !options_.token.empty() && q.get_header_value("Token") == options_.token;
    }
    // 100 for a request that may go on; else the refusal's status, with its
    // answer in r.
    int Admit(const httplib::Request& q, httplib::Response& r) const {
        if (!TokenOk(q)) {
            r.status = 401;
            r.set_content("{\"Code\":401,\"Message\":\"bad token\"}", "application/json");
        } else if (q.has_header("Content-Length") &&
                   q.get_header_value<uint64_t>("Content-Length") > options_.maxBodyBytes) {
            TooLarge(r);
        } else {
            return 100;
        }
        return r.status;
    }
    static void TooLarge(httplib::Response& r) {
        r.status = 413;
        r.set_content("{\"Code\":413,\"Message\":\"body too large\"}", "application/json");
    }
    // The request's body, read up to the budget; nullopt (with the answer in
    // r) when it passes the budget or cannot be read. Nothing past the budget
    // is read.
    std::optional<std::string> ReadBody(const httplib::Request& q, httplib::Response& r,
                                        const httplib::ContentReader& read) const {
        std::string body;
        bool over = false;
        auto take = [&](const char* data, size_t n) {
            if (n > options_.maxBodyBytes - body.size()) {
                over = true;
                return false;
            }
            body.append(data, n);
            return true;
        };
        bool ok = q.is_multipart_form_data()
                      ? read([](const httplib::MultipartFormData&) { return true; }, take)
                      : read(take);
        if (ok) return body;
        if (over || r.status == 413) {
            TooLarge(r);
        } else {
            r.status = 400;
            r.set_content("{\"Code\":400,\"Message\":\"body cannot be read\"}", "application/json");
        }
        return std::nullopt;
    }
    // Only accepted requests come here.
    void Record(const httplib::Request& q, const std::string& body) {
        std::lock_guard lock(mutex_);
        requests_.push_back({q.method, q.path, q.target, body, q.get_header_value("Content-Type"),
                             q.get_header_value("User-Agent"), true});
        try {
            Run("INSERT INTO requests(method, target, body, tokenOk) VALUES(?1, ?2, ?3, ?4)",
                {q.method, q.target, body, "1"});
        } catch (const std::exception&) {
            // The record in memory is enough when the file is unwritable.
        }
    }
    std::optional<Fault> TakeFault(const std::string& path) {
        std::lock_guard lock(mutex_);
        auto it = faults_.find(path);
        if (it == faults_.end()) return std::nullopt;
        Fault f = it->second;
        if (it->second.count > 0 && --it->second.count == 0) faults_.erase(it);
        return f;
    }

    // Reached only with the right token (the pre-routing check refuses the rest).
    void Serve(const httplib::Request& q, httplib::Response& r, const httplib::ContentReader& read,
               Handler handler) {
        auto text = ReadBody(q, r, read);
        if (!text) return;
        Record(q, *text);
        if (auto fault = TakeFault(q.path)) {
            r.status = fault->status;
            r.set_content(fault->body, "application/json");
            return;
        }
        Json body = Json::parse(*text, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            r.status = 400;
            r.set_content("{\"Code\":400,\"Message\":\"body is not a JSON object\"}",
                          "application/json");
            return;
        }
        Reply reply;
        try {
            std::lock_guard lock(mutex_);
            reply = (this->*handler)(body);
        } catch (const std::exception& e) {
            reply = {5000, e.what(), nullptr};
        }
        Json out = Json::object();
        out["Code"] = reply.code;
        out["Message"] = reply.message;
        out["Result"] = reply.result;
        r.status = 200;
        r.set_content(out.dump(), "application/json;charset=utf-8");
    }

    std::string NewUuid() {
        static constexpr char kHex[] = "0123456789abcdef";
        std::uniform_int_distribution<int> digit(0, 15);
        std::string id;
        for (int i = 0; i < 32; ++i) id.push_back(kHex[digit(random_)]);
        return id;
    }

    Reply Login(const Json& body) {
        std::string deviceId = Text(body, "deviceId"), idfv = Text(body, "idfv");
        if (deviceId.empty() && idfv.empty()) return {5000, "device id missing", nullptr};
        auto byDevice = deviceId.empty() ? std::nullopt : Find("deviceId", deviceId);
        auto byIdfv = idfv.empty() ? std::nullopt : Find("idfv", idfv);
        if (byDevice && byIdfv && byDevice->uuid != byIdfv->uuid)
            return {3030, "account crash", Json::array({RecordOf(*byDevice), RecordOf(*byIdfv)})};
        auto found = byDevice ? byDevice : byIdfv;
        if (!found) {
            Stored p;
            p.uuid = NewUuid();
            long long count = 0;
            Query("SELECT COUNT(*) FROM players", {},
                  [&](sqlite3_stmt* s) { count = sqlite3_column_int64(s, 0); });
            p.playerId = std::to_string(100001 + count);
            p.deviceId = deviceId;
            p.idfv = idfv;
            Save(p);
            return {2001, "new user", Json{{"uuid", p.uuid}, {"playerId", p.playerId}}};
        }
        // Links a device id the player did not have yet.
        if (found->deviceId.empty() && !deviceId.empty()) found->deviceId = deviceId;
        if (found->idfv.empty() && !idfv.empty()) found->idfv = idfv;
        Save(*found);
        return {2000, "ok", RecordOf(*found)};
    }

    Reply Upload(const Json& body) {
        auto p = Find("uuid", Text(body, "uuid"));
        if (!p) return {4041, "user not found", nullptr};
        auto op = body.find("opVersion");
        if (op == body.end() || !op->is_number_integer())
            return {5000, "opVersion missing", nullptr};
        long long sent = op->get<long long>();
        if (sent < p->opVersion) return {3010, "version low", RecordOf(*p)};
        if (sent == std::numeric_limits<long long>::max())
            return {5000, "opVersion cannot be raised", nullptr};
        for (auto& [key, value] : body.items())
            if (key != "uuid" && key != "opVersion" && key != "playerId") p->data[key] = value;
        p->opVersion = sent + 1;
        Save(*p);
        return {2000, "ok", Json::object()};
    }

    Reply Merge(const Json& body) {
        auto use = body.find("use");
        if (use == body.end() || !use->is_object()) return {5000, "use record missing", nullptr};
        auto kept = Find("uuid", Text(*use, "uuid"));
        if (!kept) return {4041, "user not found", nullptr};
        kept->data = Json::object();
        for (auto& [key, value] : use->items())
            if (key != "uuid" && key != "playerId" && key != "opVersion" && key != "deviceId" &&
                key != "idfv")
                kept->data[key] = value;
        if (auto op = use->find("opVersion"); op != use->end() && op->is_number_integer())
            kept->opVersion = op->get<long long>();
        auto old = body.find("deprecated");
        if (old != body.end() && old->is_object()) {
            auto gone = Find("uuid", Text(*old, "uuid"));
            if (gone && gone->uuid != kept->uuid) {
                Run("DELETE FROM players WHERE uuid = ?1", {gone->uuid});
                if (kept->deviceId.empty()) kept->deviceId = gone->deviceId;
                if (kept->idfv.empty()) kept->idfv = gone->idfv;
            }
        }
        Save(*kept);
        return {2000, "ok", nullptr};
    }

    Reply Remove(const Json& body) {
        auto p = Find("uuid", Text(body, "uuid"));
        if (!p) return {4041, "user not found", nullptr};
        Run("DELETE FROM players WHERE uuid = ?1", {p->uuid});
        return {2000, "ok", nullptr};
    }

    Options options_;
    HeaderGateServer server_;
    std::thread thread_;
    int port_ = 0;
    sqlite3* db_ = nullptr;
    std::mt19937_64 random_{std::random_device{}()};

    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::map<std::string, Fault> faults_;
};

}  // namespace qxtools
