#pragma once
// DataSync<T>: the cloud-save synchroniser of the player's data for a record
// type T (BaseUser or a type derived from it; any type StoreUtils<T>
// accepts). The data lives in a typed store with change tags over the SQLite
// table "data_sync"; the game reads and writes it here, each write tagged for
// upload (UpdateMode::Default) or kept local (UpdateMode::Raw). The
// synchroniser logs the player in with the device's identifiers ("/login"),
// uploads the tagged keys in the background every updateInterval ms
// ("/user"), hands conflicts to the game through its events (OnLoginCrash:
// two accounts; OnUpdateCrash: the server's data is newer), which the game
// answers with MergeAccountAsync / MergeVersionAsync ("/merge"), and deletes
// the player's server record (DeleteUser). Requests rotate over the base
// addresses given to Init and go through NetUtils; every failure becomes a
// reply with Code::CLIENT_ERROR and the error's text.
//
// Uploads: one in flight at most; each attempt raises the stored "opVersion"
// by one before it is sent (the value sent is the one before). At the largest
// 64-bit value the count stops: an attempt it cannot count is not sent and
// its task fails, so the count never wraps to a value that any server record
// would outrank at the next login. A success
// clears the tag of each key sent whose value is still the one sent, so a
// key written again meanwhile goes out with the next upload; after a Reset or
// Clear during the upload no tag is cleared at all. The send routine catches
// an error per upload (it is logged) and goes on; Dispose stops it.
//
// Login checks the server's record ("uuid" and "playerId" texts, "opVersion"
// an integer that can still be raised by one) before it replaces any local
// data.
//
// Tasks: Init, LoginAsync, FlushAsync, the merges and DeleteUser return a
// NetUtilsTask that a routine yields (or that is polled); they run as
// routines on DataSyncRunner and end with their result or error.
//
// A synchroniser is owned by a shared pointer (GetInstance, or make_shared in
// tests): its routines hold it while they run.
//
// Threading: every operation, the send routine and every continuation after a
// reply run on the main thread; no locks are taken. Adding and removing event
// handlers is atomic and may be done from any thread. The store's
// write-behind thread is the store's own.

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/routine.h"
#include "storage/code.h"
#include "storage/data_sync_event.h"
#include "storage/data_sync_runner.h"
#include "storage/net_utils.h"
#include "storage/response.h"
#include "storage/store_utils_t.h"
#include "storage/update_mode.h"

namespace Qx::Utils::DataSync {

// A task without a result (Init, LoginAsync, FlushAsync, a crash handler's).
using DataSyncTaskPtr = NetUtilsTaskPtr<std::monostate>;

// The parts of the synchroniser that do not depend on T (data_sync.cpp).
struct DataSyncCommon {
    // A stored value as JSON: 32-bit floats in their shortest text, byte
    // arrays as base64 texts, null as null.
    static JsonValue ToJson(const DataValue& value);
    static JsonValue ToJson(const ValueMap& values);
    static JsonMap ToJsonMap(const ValueMap& values);
    static JsonValue ToJson(const JsonMap& values);
    // A JSON object as stored values (nulls dropped, texts kept as texts).
    static ValueMap ToValues(const JsonValue& object);

    template <class U>
    static Response<U> ClientError(std::string text) {
        Response<U> r;
        r.Code = Code::CLIENT_ERROR;
        r.Message = std::move(text);
        return r;
    }

    // Raises std::runtime_error unless the record is an object with "uuid"
    // and "playerId" texts and, when asked, an integer "opVersion" below the
    // largest 64-bit value.
    static void CheckRecord(const JsonValue& record, bool withOpVersion);
    // The record's "opVersion" (checked by CheckRecord).
    static std::int64_t OpVersionOf(const JsonValue& record);
    // The op version after one more upload attempt; raises
    // std::overflow_error when it cannot be raised any further.
    static std::int64_t NextOpVersion(std::int64_t opVersion);
    // The records of an account-crash reply; raises unless the payload is an
    // array of objects.
    static std::vector<JsonMap> CrashRecords(const JsonValue& result);

    // The next base address (index pos modulo their count, pos counted on);
    // raises when there is none.
    static const std::string& NextBaseUrl(const std::vector<std::string>& baseUrls,
                                          std::int32_t& pos);
    // A task that ends with the inner task's reply, or with a CLIENT_ERROR
    // reply carrying its error's text; it never fails.
    template <class U>
    static NetUtilsTaskPtr<Response<U>> Caught(NetUtilsTaskPtr<Response<U>> inner) {
        return std::make_shared<NetUtilsTask<Response<U>>>(
            [inner](NetUtilsTask<Response<U>>& task) {
                if (!inner->IsDone()) return;
                if (inner->Failed())
                    task.SetResult(ClientError<U>(inner->ErrorText()));
                else
                    task.SetResult(inner->Get());
            });
    }

    static void LogError(const std::string& text);
};

template <class T>
class DataSync : public std::enable_shared_from_this<DataSync<T>> {
  public:
    using LoginHandler = void(const Response<JsonValue>&);
    using UpdateHandler = void(const Response<JsonMap>&);
    // Takes two records; returns a task to wait for (null: nothing to wait).
    using CrashHandler = DataSyncTaskPtr(const JsonMap&, const JsonMap&);

    // The cancellation source of the send routine.
    struct CancellationSource {
        bool cancelled = false;
        void Cancel() { cancelled = true; }
        bool IsCancellationRequested() const { return cancelled; }
    };

    static constexpr std::string_view OP_VERSION_KEY = "opVersion";
    static constexpr std::string_view UPDATE_PATH = "/user";
    static constexpr std::string_view DELETE_PATH = "/user";
    static constexpr std::int32_t CHECK_INTERVAL = 1000;
    static constexpr std::string_view TABLE = "data_sync";
    static constexpr std::string_view UUID_KEY = "uuid";
    static constexpr std::string_view PLAYER_ID_KEY = "playerId";
    static constexpr std::string_view DATA_VERSION_KEY = "dataVersion";
    static constexpr std::string_view LAST_UPDATE_TIME_KEY = "lastUpdateTime";
    static constexpr std::string_view DEVICE_APPLE_ID_KEY = "idfv";
    static constexpr std::string_view DEVICE_GOOGLE_ID_KEY = "deviceId";
    static constexpr std::string_view LOGIN_PATH = "/login";
    static constexpr std::string_view MERGE_CRASH_PATH = "/merge";

    // The synchroniser of T, made on the first call; it lives for the rest
    // of the process. (A synchroniser made with make_shared directly is a
    // separate one, for tests.)
    static std::shared_ptr<DataSync> GetInstance() {
        return std::static_pointer_cast<DataSync>(DataSyncRunner::Instance(typeid(DataSync), [] {
            return std::static_pointer_cast<void>(std::make_shared<DataSync>());
        }));
    }

    DataSync() = default;
    // The finalizer: Dispose(false).
    virtual ~DataSync() { Dispose(false); }
    DataSync(const DataSync&) = delete;
    DataSync& operator=(const DataSync&) = delete;

    // Loads the store from the database file `path` and starts the send
    // routine (uploads stay off until a login, a merge or Start(true)). A
    // second Init does nothing (while the first is loading it returns the
    // first's task). A negative interval fails the task.
    DataSyncTaskPtr Init(std::int32_t dataVersion, std::vector<std::string> baseUrls,
                         std::string path, std::int32_t updateInterval) {
        if (init) return Done();
        if (initTask_) return initTask_;
        if (updateInterval < 0)
            return DataSyncTaskPtr::element_type::FromError(std::make_exception_ptr(
                std::invalid_argument("updateInterval must not be negative")));
        this->dataVersion = dataVersion;
        this->baseUrls = std::move(baseUrls);
        this->updateInterval = updateInterval;
        storeUtils = std::make_unique<StoreUtils<T>>();
        auto task = std::make_shared<DataSyncTaskPtr::element_type>();
        initTask_ = task;
        Launch(InitRoutine(this->shared_from_this(), std::move(path), task), task);
        if (task->Failed()) initTask_.reset();  // no runner: a later Init may try again
        return task;
    }

    // Switches uploads on or off.
    void Start(bool start) { this->start = start; }

    // Logs in with the map's device ids: "idfv" or "deviceId" must be there
    // (else the task fails with "登录必须要device id" and nothing is stored or
    // sent). "dataVersion" is put into the caller's map, every entry of it is
    // stored untagged, and the reply is reported through the login events.
    DataSyncTaskPtr LoginAsync(ValueMap& user) {
        if (!user.count(std::string(DEVICE_APPLE_ID_KEY)) &&
            !user.count(std::string(DEVICE_GOOGLE_ID_KEY)))
            return DataSyncTaskPtr::element_type::FromError(
                std::make_exception_ptr(std::invalid_argument("登录必须要device id")));
        auto task = std::make_shared<DataSyncTaskPtr::element_type>();
        try {
            auto& store = Store();
            user[std::string(DATA_VERSION_KEY)] = dataVersion;
            store.Set(user, false);
        } catch (...) {
            task->SetError(std::current_exception());
            return task;
        }
        return Launch(LoginRoutine(this->shared_from_this(), user, task), task);
    }

    // Sends {"use": use, "deprecated": deprecated} (a missing record as
    // null); a reply 2000 switches uploads on. The local data is not changed.
    NetUtilsTaskPtr<Response<JsonValue>> MergeAccountAsync(std::optional<JsonMap> use,
                                                           std::optional<JsonMap> deprecated) {
        return MergeAsync(std::move(use), std::move(deprecated));
    }
    NetUtilsTaskPtr<Response<JsonValue>> MergeVersionAsync(std::optional<JsonMap> use) {
        return MergeAsync(std::move(use), std::nullopt);
    }

    // Switches uploads off and deletes the player's server record; a reply
    // 2000 resets the local data to T's defaults.
    NetUtilsTaskPtr<Response<JsonValue>> DeleteUser() {
        Start(false);
        auto task = std::make_shared<NetUtilsTask<Response<JsonValue>>>();
        NetUtilsTaskPtr<Response<JsonValue>> reply;
        try {
            JsonValue body = JsonValue::object();
            auto uuid = StoredText(UUID_KEY);
            body[std::string(UUID_KEY)] = uuid ? JsonValue(*uuid) : JsonValue(nullptr);
            reply = SendRequestAsync<JsonValue>(DELETE_PATH, NetMethod::DELETE, body);
        } catch (...) {
            task->SetError(std::current_exception());
            return task;
        }
        return Launch(DeleteRoutine(this->shared_from_this(), reply, task), task);
    }

    // One upload of the tagged keys now (nothing when one is in flight or
    // uploads are off).
    DataSyncTaskPtr FlushAsync() {
        auto task = std::make_shared<DataSyncTaskPtr::element_type>();
        return Launch(FlushRoutine(this->shared_from_this(), task), task);
    }

    void Update(const std::string& key, const std::string& value,
                UpdateMode mode = UpdateMode::Default) {
        Store().Set(key, value, Tagged(mode));
    }
    // A null text raises std::invalid_argument.
    void Update(const std::string& key, const char* value, UpdateMode mode = UpdateMode::Default) {
        Store().Set(key, value, Tagged(mode));
    }
    void Update(const std::string& key, std::int64_t value, UpdateMode mode = UpdateMode::Default) {
        Store().Set(key, value, Tagged(mode));
    }
    // Whole numbers of int size are kept as 64-bit integers.
    void Update(const std::string& key, std::int32_t value, UpdateMode mode = UpdateMode::Default) {
        Update(key, static_cast<std::int64_t>(value), mode);
    }
    void Update(const std::string& key, float value, UpdateMode mode = UpdateMode::Default) {
        Store().Set(key, value, Tagged(mode));
    }
    void Update(const std::string& key, bool value, UpdateMode mode = UpdateMode::Default) {
        Store().Set(key, value, Tagged(mode));
    }
    // A value of any kind: the store's untyped Set with its kind checks (a
    // double stays a double).
    void Update(const std::string& key, const DataValue& value,
                UpdateMode mode = UpdateMode::Default) {
        Store().Set(key, value, Tagged(mode));
    }
    void Update(const std::string& key, double value, UpdateMode mode = UpdateMode::Default) {
        Update(key, DataValue(value), mode);
    }
    void Update(const ValueMap& dic, UpdateMode mode = UpdateMode::Default) {
        Store().Set(dic, Tagged(mode));
    }

    std::string GetString(const std::string& key, const std::string& defaultValue = {}) const {
        return Store().Get(key, defaultValue);
    }
    std::int64_t GetLong(const std::string& key, std::int64_t defaultValue = 0) const {
        return Store().Get(key, defaultValue);
    }
    float GetFloat(const std::string& key, float defaultValue = 0) const {
        return Store().Get(key, defaultValue);
    }
    double GetDouble(const std::string& key, double defaultValue = 0) const {
        return Store().Get(key, defaultValue);
    }
    bool GetBool(const std::string& key, bool defaultValue = false) const {
        return Store().Get(key, defaultValue);
    }
    ValueMap GetAll() const { return Store().GetDataAll(); }

    // The local data becomes T's defaults overlaid with dic, all untagged.
    void Save(const ValueMap& dic) {
        Reset();
        Store().Set(dic, false);
    }
    void Reset() {
        if (updating) resettingAndUpdating = true;
        Store().Reset();
    }
    void Clear() {
        if (updating) resettingAndUpdating = true;
        Store().Clear();
    }

    virtual void Dispose() { Dispose(true); }
    // Stops the send routine and, when dispose is true, the store.
    virtual void Dispose(bool dispose) {
        if (_disposed) return;
        if (cts) cts->Cancel();
        if (dispose && storeUtils) storeUtils->Dispose();
        _disposed = true;
    }

    bool IsInit() const { return init; }
    bool IsStarted() const { return start; }
    bool IsUpdating() const { return updating; }
    // The store (null before Init).
    StoreUtils<T>* Storage() { return storeUtils.get(); }

    DataSyncEvent<LoginHandler> OnLoginSuccess;
    DataSyncEvent<LoginHandler> OnLoginFail;
    DataSyncEvent<CrashHandler> OnLoginCrash;
    DataSyncEvent<UpdateHandler> OnUpdateSuccess;
    DataSyncEvent<UpdateHandler> OnUpdateFail;
    DataSyncEvent<CrashHandler> OnUpdateCrash;

  private:
    using Self = std::shared_ptr<DataSync>;

    static DataSyncTaskPtr Done() { return DataSyncTaskPtr::element_type::FromResult({}); }
    static bool Tagged(UpdateMode mode) { return mode != UpdateMode::Raw; }

    StoreUtils<T>& Store() const {
        if (!storeUtils) throw std::logic_error("DataSync: Init has not been called");
        return *storeUtils;
    }

    // Starts the routine on the runner; when that is impossible the task
    // fails with the reason.
    template <class Task>
    static Task Launch(platform::Routine&& routine, Task task) {
        try {
            DataSyncRunner::Run(std::move(routine));
        } catch (...) {
            task->SetError(std::current_exception());
        }
        return task;
    }

    // The stored text of the key, or nullopt when the key is absent.
    std::optional<std::string> StoredText(std::string_view key) const {
        const std::string k(key);
        auto& store = Store();
        // A present key reads as its text whatever the default.
        auto a = store.Get(k, std::string("\x01"));
        if (a != "\x01") return a;
        auto b = store.Get(k, std::string("\x02"));
        if (b != "\x02") return b;
        return std::nullopt;
    }

    template <class U>
    NetUtilsTaskPtr<Response<U>> SendRequestAsync(std::string_view path, std::string_view method,
                                                  const std::optional<JsonValue>& body,
                                                  const std::optional<JsonValue>& param = {}) {
        try {
            const auto& base = DataSyncCommon::NextBaseUrl(baseUrls, pos);
            return DataSyncCommon::Caught(
                NetUtils::SendAsync<U>(base + std::string(path), method, body, param));
        } catch (const std::exception& e) {
            return NetUtilsTask<Response<U>>::FromResult(DataSyncCommon::ClientError<U>(e.what()));
        }
    }

    NetUtilsTaskPtr<Response<JsonValue>> MergeAsync(std::optional<JsonMap> use,
                                                    std::optional<JsonMap> deprecated) {
        JsonValue body = JsonValue::object();
        body["use"] = use ? DataSyncCommon::ToJson(*use) : JsonValue(nullptr);
        body["deprecated"] = deprecated ? DataSyncCommon::ToJson(*deprecated) : JsonValue(nullptr);
        auto reply = SendRequestAsync<JsonValue>(MERGE_CRASH_PATH, NetMethod::PUT, body);
        auto task = std::make_shared<NetUtilsTask<Response<JsonValue>>>();
        return Launch(MergeRoutine(this->shared_from_this(), reply, task), task);
    }

    // ------------------------------------------------------------ routines --

    platform::Routine InitRoutine([[maybe_unused]] Self self, std::string path,
                                  DataSyncTaskPtr task) {
        try {
            co_yield storeUtils->Init(path, std::string(TABLE));
            cts = std::make_shared<CancellationSource>();
            init = true;
            DataSyncRunner::Run(SendTask(self, cts));
            task->SetResult({});
        } catch (...) {
            task->SetError(std::current_exception());
        }
        initTask_.reset();
    }

    // The send routine: uploads while uploads are on, updateInterval ms
    // apart, and looks again every CHECK_INTERVAL ms; waits count unscaled
    // time and are tested once per frame.
    platform::Routine SendTask([[maybe_unused]] Self self,
                               std::shared_ptr<CancellationSource> cancel) {
        while (!cancel->IsCancellationRequested()) {
            while (start && !cancel->IsCancellationRequested()) {
                auto flush = FlushAsync();
                if (!flush->IsDone()) co_yield flush;
                if (flush->Failed())
                    DataSyncCommon::LogError("DataSync SendTask upload failed: " +
                                             flush->ErrorText());
                if (cancel->IsCancellationRequested()) co_return;
                co_yield platform::WaitForSecondsRealtime{static_cast<float>(updateInterval) /
                                                          1000.0f};
            }
            if (cancel->IsCancellationRequested()) co_return;
            co_yield platform::WaitForSecondsRealtime{static_cast<float>(CHECK_INTERVAL) / 1000.0f};
        }
    }

    platform::Routine LoginRoutine([[maybe_unused]] Self self, ValueMap user,
                                   DataSyncTaskPtr task) {
        try {
            auto reply = SendRequestAsync<JsonValue>(LOGIN_PATH, NetMethod::POST,
                                                     DataSyncCommon::ToJson(user));
            if (!reply->IsDone()) co_yield reply;
            ProcessLoginResponse(reply->Get());
            task->SetResult({});
        } catch (...) {
            task->SetError(std::current_exception());
        }
    }

    void ProcessLoginResponse(Response<JsonValue>& response) {
        if (response.Code == Code::ACCOUNT_CRASH) {
            auto records = DataSyncCommon::CrashRecords(response.Result);
            if (OnLoginCrash.HasHandlers()) {
                if (records.size() < 2)
                    throw std::runtime_error("An account-crash reply needs two records");
                // Not waited for: the game resolves the conflict by a merge.
                OnLoginCrash.Raise(records[0], records[1]);
            }
            return;
        }
        if (response.Code == Code::SUCCESS) return ProcessLoginSuccess(response);
        if (response.Code == Code::NEW_USER) return ProcessNewUser(response);
        OnLoginFail.Raise(response);
    }

    void ProcessLoginSuccess(Response<JsonValue>& response) {
        // The record is checked whole before anything local changes.
        DataSyncCommon::CheckRecord(response.Result, true);
        auto serverOp = DataSyncCommon::OpVersionOf(response.Result);
        if (Store().Get(std::string(OP_VERSION_KEY), std::int64_t{0}) < serverOp) {
            response.Code = Code::VERSION_LOW;
            Save(DataSyncCommon::ToValues(response.Result));
        }
        SetId(response.Result);
        OnLoginSuccess.Raise(response);
        Start(true);
    }

    void ProcessNewUser(Response<JsonValue>& response) {
        DataSyncCommon::CheckRecord(response.Result, false);
        SetId(response.Result);
        OnLoginSuccess.Raise(response);
        Start(true);
    }

    void SetId(const JsonValue& record) {
        Store().Set(std::string(UUID_KEY), record.at(std::string(UUID_KEY)).get<std::string>(),
                    false);
        Store().Set(std::string(PLAYER_ID_KEY),
                    record.at(std::string(PLAYER_ID_KEY)).get<std::string>(), false);
    }

    platform::Routine FlushRoutine([[maybe_unused]] Self self, DataSyncTaskPtr task) {
        if (updating || !start) {
            task->SetResult({});
            co_return;
        }
        std::exception_ptr error;
        {
            updating = true;
            // Cleared on every way out, the routine's end by its owner included.
            struct Bracket {
                DataSync* sync;
                ~Bracket() {
                    sync->updating = false;
                    sync->resettingAndUpdating = false;
                }
            } bracket{this};
            try {
                ValueMap map = GetUpdate();
                if (!map.empty()) {
                    SetUpdateData(map);
                    auto sentOp = map.at(std::string(OP_VERSION_KEY)).template As<std::int64_t>();
                    Store().Set(std::string(OP_VERSION_KEY), DataSyncCommon::NextOpVersion(*sentOp),
                                false);
                    auto reply = SendRequestAsync<JsonMap>(UPDATE_PATH, NetMethod::PUT,
                                                           DataSyncCommon::ToJson(map));
                    if (!reply->IsDone()) co_yield reply;
                    auto wait = ProcessUpdateResponse(reply->Get(), map);
                    if (wait) {
                        if (!wait->IsDone()) co_yield wait;
                        if (wait->Failed()) std::rethrow_exception(wait->Error());
                    }
                }
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (error)
            task->SetError(error);
        else
            task->SetResult({});
    }

    // Acts on an upload's reply; returns the task of the last OnUpdateCrash
    // handler to wait for (null when there is none).
    DataSyncTaskPtr ProcessUpdateResponse(Response<JsonMap>& response, const ValueMap& updateData) {
        if (response.Code == Code::SUCCESS) {
            if (!resettingAndUpdating) {
                // The stored op version is the one sent plus one: that is
                // still current unless something wrote it since.
                ValueMap sent = updateData;
                auto& op = sent[std::string(OP_VERSION_KEY)];
                op = DataSyncCommon::NextOpVersion(*op.template As<std::int64_t>());
                Store().RemoveUpdateKeyIfSame(sent);
            }
            response.Result = DataSyncCommon::ToJsonMap(updateData);
            OnUpdateSuccess.Raise(response);
        } else if (response.Code == Code::VERSION_LOW) {
            Start(false);
            if (OnUpdateCrash.HasHandlers())
                return OnUpdateCrash.Raise(response.Result, DataSyncCommon::ToJsonMap(GetAll()));
        } else {
            response.Result = DataSyncCommon::ToJsonMap(updateData);
            OnUpdateFail.Raise(response);
        }
        return nullptr;
    }

    ValueMap GetUpdate() const { return Store().GetUpdate(); }

    void SetUpdateData(ValueMap& map) {
        auto uuid = StoredText(UUID_KEY);
        map[std::string(UUID_KEY)] = uuid ? DataValue(*uuid) : DataValue();
        map[std::string(OP_VERSION_KEY)] =
            Store().Get(std::string(OP_VERSION_KEY), std::int64_t{0});
    }

    platform::Routine MergeRoutine([[maybe_unused]] Self self,
                                   NetUtilsTaskPtr<Response<JsonValue>> reply,
                                   NetUtilsTaskPtr<Response<JsonValue>> task) {
        if (!reply->IsDone()) co_yield reply;
        auto& r = reply->Get();
        if (r.Code == Code::SUCCESS) Start(true);
        task->SetResult(r);
    }

    platform::Routine DeleteRoutine([[maybe_unused]] Self self,
                                    NetUtilsTaskPtr<Response<JsonValue>> reply,
                                    NetUtilsTaskPtr<Response<JsonValue>> task) {
        if (!reply->IsDone()) co_yield reply;
        auto& r = reply->Get();
        try {
            if (r.Code == Code::SUCCESS) Reset();
            task->SetResult(r);
        } catch (...) {
            task->SetError(std::current_exception());
        }
    }

    std::vector<std::string> baseUrls;
    std::shared_ptr<CancellationSource> cts;
    std::int32_t dataVersion = 0;
    std::unique_ptr<StoreUtils<T>> storeUtils;
    std::int32_t pos = 0;
    bool start = false;
    bool init = false;
    std::int32_t updateInterval = 0;
    bool updating = false;
    bool resettingAndUpdating = false;
    bool _disposed = false;
    DataSyncTaskPtr initTask_;
};

}  // namespace Qx::Utils::DataSync
