#include "platform/mmkv/desktop_mmkv_helper.h"

#include <lmdb.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <map>
#include <system_error>

#include "platform/java/desktop_java_host.h"
#include "platform/java/java_exception.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMapSize = std::size_t{64} << 20;
constexpr const char* kValuesDb = "values";
constexpr const char* kMetaDb = "meta";
constexpr const char* kKeyCheck = "cryptKeyCheck";
constexpr std::size_t kSaltSize = 16;

// The kind byte that leads every stored value.
enum Kind : char { kInt = 'i', kLong = 'l', kFloat = 'f', kDouble = 'd', kString = 's' };

[[noreturn]] void Fail(const std::string& what) {
    throw JavaException("MMKVHelper: " + what);
}

void Check(int rc, const std::string& what) {
    if (rc != MDB_SUCCESS) Fail(what + ": " + mdb_strerror(rc));
}

std::string Sha256(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

template <class T>
std::string Encode(Kind kind, T value) {
    std::string bytes(1 + sizeof(T), '\0');
    bytes[0] = kind;
    std::memcpy(bytes.data() + 1, &value, sizeof(T));
    return bytes;
}

template <class T>
T Decode(const std::string& bytes) {
    T value{};
    std::memcpy(&value, bytes.data() + 1, sizeof(T));
    return value;
}

// The typed reading of a stored value: its number as T when its kind is
// one of `kinds`, else nothing.
template <class T>
std::optional<T> Number(const std::optional<std::string>& stored) {
    if (!stored || stored->empty()) return std::nullopt;
    const char kind = (*stored)[0];
    const std::size_t size = stored->size() - 1;
    if constexpr (std::is_integral_v<T>) {
        if (kind == kInt && size == sizeof(std::int32_t))
            return static_cast<T>(Decode<std::int32_t>(*stored));
        if (kind == kLong && size == sizeof(std::int64_t))
            return static_cast<T>(Decode<std::int64_t>(*stored));
    } else {
        if (kind == kFloat && size == sizeof(float)) return static_cast<T>(Decode<float>(*stored));
        if (kind == kDouble && size == sizeof(double))
            return static_cast<T>(Decode<double>(*stored));
    }
    return std::nullopt;
}

// Arguments of one call, checked by position and type.
class Args {
  public:
    Args(const std::string& method, const std::vector<JavaArg>& args)
        : method_(method), args_(args) {}
    const JavaArg& At(std::size_t i) const {
        if (i >= args_.size()) Fail(method_ + " lacks argument " + std::to_string(i + 1));
        return args_[i];
    }
    template <class T>
    T Get(std::size_t i) const {
        const auto* value = std::get_if<T>(&At(i));
        if (!value) Fail(method_ + " argument " + std::to_string(i + 1) + " has the wrong type");
        return *value;
    }
    // A String argument that may be null.
    std::optional<std::string> Text(std::size_t i) const {
        if (std::holds_alternative<JavaNull>(At(i))) return std::nullopt;
        return Get<std::string>(i);
    }
    std::string Key(std::size_t i) const {
        auto key = Text(i);
        if (!key) Fail(method_ + ": the key is null");
        return *key;
    }
    std::vector<std::string> Texts(std::size_t i) const {
        if (std::holds_alternative<JavaNull>(At(i))) return {};
        return Get<std::vector<std::string>>(i);
    }

  private:
    const std::string& method_;
    const std::vector<JavaArg>& args_;
};

}  // namespace

// One store: an LMDB file with a value table and a table of its own facts.
class DesktopMmkvHelper::Store {
  public:
    // The store in `file`, shared with every other opener in the process.
    // With a crypt key, the key must be the one the store was made with.
    static std::shared_ptr<Store> Open(const fs::path& file,
                                       const std::optional<std::string>& cryptKey) {
        static std::mutex registryMutex;
        static std::map<std::string, std::weak_ptr<Store>> registry;
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        const std::string id = fs::weakly_canonical(file, ec).string();
        std::lock_guard lock(registryMutex);
        auto store = registry[id].lock();
        if (!store) {
            store = std::shared_ptr<Store>(new Store(file));
            registry[id] = store;
        }
        if (cryptKey) store->CheckKey(*cryptKey);
        return store;
    }

    ~Store() {
        if (env_) mdb_env_close(env_);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::optional<std::string> Read(const std::string& key) {
        Txn txn(env_, true);
        MDB_val k = Val(key), v{};
        int rc = mdb_get(txn.txn, values_, &k, &v);
        if (rc == MDB_NOTFOUND) return std::nullopt;
        Check(rc, "read " + key);
        return std::string(static_cast<const char*>(v.mv_data), v.mv_size);
    }
    void Write(const std::string& key, const std::string& value) {
        Txn txn(env_, false);
        MDB_val k = Val(key), v = Val(value);
        Check(mdb_put(txn.txn, values_, &k, &v, 0), "write " + key);
        txn.Commit();
    }
    void Remove(const std::vector<std::string>& keys) {
        Txn txn(env_, false);
        for (const auto& key : keys) {
            MDB_val k = Val(key);
            int rc = mdb_del(txn.txn, values_, &k, nullptr);
            if (rc != MDB_NOTFOUND) Check(rc, "remove " + key);
        }
        txn.Commit();
    }
    void Clear() {
        Txn txn(env_, false);
        Check(mdb_drop(txn.txn, values_, 0), "clear");
        txn.Commit();
    }
    std::vector<std::string> Keys() {
        Txn txn(env_, true);
        MDB_cursor* cursor = nullptr;
        Check(mdb_cursor_open(txn.txn, values_, &cursor), "list keys");
        std::vector<std::string> keys;
        MDB_val k{}, v{};
        for (int rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST); rc == MDB_SUCCESS;
             rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT)) {
            keys.emplace_back(static_cast<const char*>(k.mv_data), k.mv_size);
        }
        mdb_cursor_close(cursor);
        return keys;
    }

  private:
    // One transaction, aborted unless committed.
    struct Txn {
        MDB_txn* txn = nullptr;
        Txn(MDB_env* env, bool readOnly) {
            Check(mdb_txn_begin(env, nullptr, readOnly ? MDB_RDONLY : 0, &txn), "begin");
        }
        ~Txn() {
            if (txn) mdb_txn_abort(txn);
        }
        void Commit() {
            int rc = mdb_txn_commit(txn);
            txn = nullptr;
            Check(rc, "commit");
        }
    };

    static MDB_val Val(const std::string& bytes) {
        return MDB_val{bytes.size(), const_cast<char*>(bytes.data())};
    }

    explicit Store(const fs::path& file) : file_(file) {
        Check(mdb_env_create(&env_), "create " + file.string());
        mdb_env_set_maxdbs(env_, 2);
        mdb_env_set_mapsize(env_, kMapSize);
        int rc = mdb_env_open(env_, file.c_str(), MDB_NOSUBDIR | MDB_NOTLS, 0644);
        if (rc != MDB_SUCCESS) {
            mdb_env_close(env_);
            env_ = nullptr;
            Check(rc, "open " + file.string());
        }
        Txn txn(env_, false);
        Check(mdb_dbi_open(txn.txn, kValuesDb, MDB_CREATE, &values_), "open values");
        Check(mdb_dbi_open(txn.txn, kMetaDb, MDB_CREATE, &meta_), "open meta");
        txn.Commit();
    }

    // A store made under one crypt key opens only under that key. The store
    // keeps a random salt and the SHA-256 of salt and key, never the key.
    void CheckKey(const std::string& cryptKey) {
        Txn txn(env_, false);
        const std::string name = kKeyCheck;
        MDB_val k = Val(name), v{};
        int rc = mdb_get(txn.txn, meta_, &k, &v);
        if (rc == MDB_SUCCESS) {
            std::string stored(static_cast<const char*>(v.mv_data), v.mv_size);
            if (stored.size() <= kSaltSize) Fail("damaged key check in " + file_.string());
            const std::string salt = stored.substr(0, kSaltSize);
            if (Sha256(salt + cryptKey) != stored.substr(kSaltSize))
                Fail("the crypt key does not open " + file_.string());
            return;
        }
        if (rc != MDB_NOTFOUND) Check(rc, "read key check");
        std::string salt(kSaltSize, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) != 1)
            Fail("no random salt");
        const std::string check = salt + Sha256(salt + cryptKey);
        MDB_val cv = Val(check);
        Check(mdb_put(txn.txn, meta_, &k, &cv, 0), "write key check");
        txn.Commit();
    }

    fs::path file_;
    MDB_env* env_ = nullptr;
    MDB_dbi values_ = 0;
    MDB_dbi meta_ = 0;
};

DesktopMmkvHelper::DesktopMmkvHelper(std::filesystem::path fallbackRoot)
    : fallbackRoot_(std::move(fallbackRoot)) {}

DesktopMmkvHelper::~DesktopMmkvHelper() = default;

std::shared_ptr<DesktopMmkvHelper::Store> DesktopMmkvHelper::DefaultStore() {
    std::lock_guard lock(mutex_);
    if (!default_) Fail("the default store is not initialised (Init)");
    return default_;
}

std::shared_ptr<DesktopMmkvHelper::Store> DesktopMmkvHelper::ExtraStore() {
    std::lock_guard lock(mutex_);
    if (!extra_)
        extra_ = Store::Open(root_.value_or(fallbackRoot_) / kExtraStoreFile, std::nullopt);
    return extra_;
}

const std::vector<std::string>& DesktopMmkvHelper::Methods() {
    static const std::vector<std::string> methods = {"Init",
                                                     "GetBool",
                                                     "GetInt",
                                                     "GetLong",
                                                     "GetFloat",
                                                     "GetDouble",
                                                     "GetString",
                                                     "SetBool",
                                                     "SetInt",
                                                     "SetLong",
                                                     "SetFloat",
                                                     "SetDouble",
                                                     "SetString",
                                                     "RemoveValueForKey",
                                                     "RemoveValueWithType",
                                                     "RemoveValuesForKeys",
                                                     "RemoveValuesWithTypes",
                                                     "ClearAll",
                                                     "ContainsKey",
                                                     "GetAllKeys",
                                                     "GetMMKVRootDir",
                                                     "InitExtra",
                                                     "GetIntExtra",
                                                     "SetIntExtra",
                                                     "GetStringExtra",
                                                     "SetStringExtra",
                                                     "RemoveValueForKeyExtra",
                                                     "RemoveValuesWithTypesExtra",
                                                     "ClearAllExtra"};
    return methods;
}

void DesktopMmkvHelper::Register(DesktopJavaHost& host, std::shared_ptr<DesktopMmkvHelper> helper) {
    for (const auto& method : Methods()) {
        host.SetProvider(kHelperClass, method,
                         [helper, method](const std::vector<JavaArg>& args) -> JavaResult {
                             return helper->Call(method, args);
                         });
    }
}

JavaResult DesktopMmkvHelper::Call(const std::string& method, const std::vector<JavaArg>& args) {
    const Args a(method, args);
    const bool extra = method.size() > 5 && method.ends_with("Extra");
    const std::string base = extra ? method.substr(0, method.size() - 5) : method;

    if (base == "Init") {
        const fs::path folder = a.Get<std::string>(0);
        const std::string cryptKey = a.Text(1).value_or("");
        auto store = Store::Open(folder / (extra ? kExtraStoreFile : kDefaultStoreFile), cryptKey);
        std::lock_guard lock(mutex_);
        if (extra) {
            extra_ = std::move(store);
        } else {
            default_ = std::move(store);
            root_ = folder;
        }
        return std::monostate{};
    }
    if (method == "GetMMKVRootDir") {
        std::lock_guard lock(mutex_);
        return root_.value_or(fallbackRoot_).string();
    }
    auto store = extra ? ExtraStore() : DefaultStore();
    if (base == "GetBool" || base == "GetInt")
        return Number<int>(store->Read(a.Key(0))).value_or(a.Get<int>(1));
    if (base == "GetLong")
        return Number<long long>(store->Read(a.Key(0))).value_or(a.Get<long long>(1));
    if (base == "GetFloat") return Number<float>(store->Read(a.Key(0))).value_or(a.Get<float>(1));
    if (base == "GetDouble")
        return Number<double>(store->Read(a.Key(0))).value_or(a.Get<double>(1));
    if (base == "GetString") {
        auto stored = store->Read(a.Key(0));
        if (stored && !stored->empty() && (*stored)[0] == kString) return stored->substr(1);
        return a.Text(1).value_or("");
    }
    if (base == "SetBool" || base == "SetInt") {
        store->Write(a.Key(0), Encode<std::int32_t>(kInt, a.Get<int>(1)));
    } else if (base == "SetLong") {
        store->Write(a.Key(0), Encode<std::int64_t>(kLong, a.Get<long long>(1)));
    } else if (base == "SetFloat") {
        store->Write(a.Key(0), Encode<float>(kFloat, a.Get<float>(1)));
    } else if (base == "SetDouble") {
        store->Write(a.Key(0), Encode<double>(kDouble, a.Get<double>(1)));
    } else if (base == "SetString") {
        // A null value removes the key, as MMKV does.
        auto value = a.Text(1);
        if (value)
            store->Write(a.Key(0), std::string(1, kString) + *value);
        else
            store->Remove({a.Key(0)});
    } else if (base == "RemoveValueForKey" || base == "RemoveValueWithType") {
        store->Remove({a.Key(0)});
    } else if (base == "RemoveValuesForKeys" || base == "RemoveValuesWithTypes") {
        store->Remove(a.Texts(0));
    } else if (base == "ClearAll") {
        store->Clear();
    } else if (base == "ContainsKey") {
        return store->Read(a.Key(0)) ? 1 : 0;
    } else if (base == "GetAllKeys") {
        return store->Keys();
    } else {
        Fail("no method " + method);
    }
    return std::monostate{};
}

}  // namespace platform
