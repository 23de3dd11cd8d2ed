#include "platform/mmkv/desktop_mmkv_helper.h"

#include <fcntl.h>
#include <lmdb.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

#include "platform/engine/file_aside.h"
#include "platform/engine/log.h"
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

// What LMDB reports of a file that is not a whole store.
bool IsDamage(int rc) {
    return rc == MDB_INVALID || rc == MDB_VERSION_MISMATCH || rc == MDB_CORRUPTED ||
           rc == MDB_PAGE_NOTFOUND || rc == MDB_INCOMPATIBLE;
}

// What a file or folder this process may not write answers.
bool IsRefused(int rc) {
    return rc == EACCES || rc == EROFS || rc == EPERM;
}

// The check of an LMDB file before LMDB maps it. LMDB trusts its file: meta
// pages that claim pages past the end of the file, or a damaged page whose
// nodes point outside it, make LMDB read past the file (SIGBUS) or its map
// (SIGSEGV), or fail an assertion, and none of that comes back as a result
// code. So the claim is checked against the file's size first, then every
// page of every tree is read here with pread, and each bound that LMDB will
// follow (page numbers, node offsets, key and value sizes, overflow pages,
// tree depths, free-list records) is checked against its page and the file.
//
// The file as the LMDB release in use lays it out: two meta pages, LMDB
// taking the one of higher transaction id; each page a header (page number,
// pad, flags, lower and upper bounds of its free space, or the number of
// pages of an overflow value) and the offsets of its nodes; a meta page
// holds magic, version, map address, map size, the records of the free list
// and of the main table (the free list's pad holds the page size), the last
// page in use and the transaction id; a node holds its value's size (or a
// branch's child page), flags and key size, then key and value. The map size
// of the meta pages is not the one LMDB maps: the helper sets its own, which
// LMDB raises to the pages claimed, so a wrong one (as older files may hold)
// maps nothing amiss.
class FileCheck {
  public:
    // Why `file` is no whole store; nothing for a whole store, and for an
    // absent or empty file (a new store) or one that cannot be opened (the
    // open of LMDB then says why).
    static std::optional<std::string> Fault(const fs::path& file) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        struct stat st {};
        std::optional<std::string> fault;
        try {
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
                FileCheck(fd, static_cast<std::uint64_t>(st.st_size)).Run();
        } catch (const std::runtime_error& e) {
            fault = e.what();
        }
        close(fd);
        return fault;
    }

  private:
    static constexpr std::uint32_t kMagic = 0xBEEFC0DE;
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::size_t kWord = sizeof(std::size_t);
    static constexpr std::size_t kPageHeader = kWord + 4 * sizeof(std::uint16_t);
    static constexpr std::size_t kFlagsAt = kWord + 2;
    static constexpr std::size_t kLowerAt = kWord + 4, kUpperAt = kWord + 6;
    static constexpr std::size_t kPagesAt = kWord + 4;
    static constexpr std::size_t kTableRecord = 4 + 2 + 2 + 5 * kWord;
    static constexpr std::size_t kTableDepthAt = 6, kTableRootAt = 8 + 4 * kWord;
    static constexpr std::size_t kMagicAt = kPageHeader, kVersionAt = kMagicAt + 4;
    static constexpr std::size_t kPageSizeAt = kVersionAt + 4 + sizeof(void*) + kWord;
    static constexpr std::size_t kFreeTableAt = kPageSizeAt;
    static constexpr std::size_t kMainTableAt = kFreeTableAt + kTableRecord;
    static constexpr std::size_t kLastPageAt = kMainTableAt + kTableRecord;
    static constexpr std::size_t kTxnIdAt = kLastPageAt + kWord;
    static constexpr std::size_t kMetaEnd = kTxnIdAt + kWord;
    static constexpr std::uint16_t kBranch = 0x01, kLeaf = 0x02, kOverflow = 0x04, kMeta = 0x08,
                                   kLeaf2 = 0x20, kSubPage = 0x40;
    static constexpr std::uint16_t kBigData = 0x01, kSubData = 0x02, kDupData = 0x04;
    static constexpr std::size_t kNodeHeader = 8;
    static constexpr std::uint64_t kNoPage = ~std::uint64_t{0};
    static constexpr unsigned kMaxDepth = 32;  // LMDB's cursor stack

    struct Tree {
        std::uint64_t root;
        unsigned depth;
    };
    struct Meta {
        std::uint64_t pageSize, lastPage, txnId;
        Tree free, main;
    };
    enum class Kind { Free, Main, Table };

    FileCheck(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    [[noreturn]] static void Damaged(const std::string& why) { throw std::runtime_error(why); }

    template <class T>
    static T At(const unsigned char* bytes, std::size_t offset) {
        T value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
    static Tree TreeAt(const unsigned char* bytes, std::size_t offset) {
        return {At<std::size_t>(bytes, offset + kTableRootAt),
                At<std::uint16_t>(bytes, offset + kTableDepthAt)};
    }

    void Read(unsigned char* to, std::size_t n, std::uint64_t offset) const {
        if (offset > size_ || n > size_ - offset ||
            pread(fd_, to, n, static_cast<off_t>(offset)) != static_cast<ssize_t>(n))
            Damaged("it cannot be read at " + std::to_string(offset));
    }

    Meta ReadMeta(std::uint64_t offset) const {
        unsigned char page[kMetaEnd];
        if (offset + kMetaEnd > size_)
            Damaged("it ends before its meta page at " + std::to_string(offset));
        Read(page, sizeof page, offset);
        if (At<std::uint32_t>(page, kMagicAt) != kMagic ||
            At<std::uint32_t>(page, kVersionAt) != kVersion)
            Damaged("no LMDB meta page at " + std::to_string(offset));
        return {At<std::uint32_t>(page, kPageSizeAt), At<std::size_t>(page, kLastPageAt),
                At<std::size_t>(page, kTxnIdAt), TreeAt(page, kFreeTableAt),
                TreeAt(page, kMainTableAt)};
    }

    void Run() {
        const Meta first = ReadMeta(0);
        const std::uint64_t pageSize = first.pageSize;
        if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
            Damaged("its page size " + std::to_string(pageSize) + " is no LMDB page size");
        const Meta second = ReadMeta(pageSize);
        const Meta& meta = first.txnId < second.txnId ? second : first;
        if (meta.pageSize != pageSize || meta.lastPage < 1 ||
            meta.lastPage >= UINT64_MAX / pageSize)
            Damaged("its newer meta page is inconsistent");
        pageSize_ = pageSize;
        pages_ = meta.lastPage + 1;
        if (pages_ * pageSize > size_)
            Damaged("it claims " + std::to_string(pages_) + " pages of " +
                    std::to_string(pageSize) + " bytes and holds " + std::to_string(size_) +
                    " bytes");
        Walk(meta.free, Kind::Free);
        Walk(meta.main, Kind::Main);
    }

    void Walk(Tree tree, Kind kind) {
        if (tree.root == kNoPage) {
            if (tree.depth != 0) Damaged("an empty tree of depth " + std::to_string(tree.depth));
            return;
        }
        if (tree.depth < 1 || tree.depth > kMaxDepth)
            Damaged("a tree of depth " + std::to_string(tree.depth));
        WalkPage(tree.root, 1, tree.depth, kind);
    }

    // Marks the `count` pages from `page` as read, each once.
    void Visit(std::uint64_t page, std::uint64_t count) {
        if (page < 2 || page >= pages_ || count < 1 || count > pages_ - page)
            Damaged("page " + std::to_string(page) + " lies outside the " + std::to_string(pages_) +
                    " pages claimed");
        if (!seen_.insert(page).second)
            Damaged("page " + std::to_string(page) + " is reached twice");
    }

    void WalkPage(std::uint64_t number, unsigned level, unsigned depth, Kind kind) {
        Visit(number, 1);
        const std::string where = "page " + std::to_string(number);
        std::vector<unsigned char> page(pageSize_);
        Read(page.data(), page.size(), number * pageSize_);
        const bool leaf = level == depth;
        const auto flags = At<std::uint16_t>(page.data(), kFlagsAt);
        const auto lower = At<std::uint16_t>(page.data(), kLowerAt);
        const auto upper = At<std::uint16_t>(page.data(), kUpperAt);
        if (At<std::size_t>(page.data(), 0) != number)
            Damaged(where + " holds the header of another");
        if ((flags & (leaf ? kLeaf : kBranch)) == 0 ||
            (flags & ((leaf ? kBranch : kLeaf) | kOverflow | kMeta | kLeaf2 | kSubPage)) != 0)
            Damaged(where + " is not the " + (leaf ? "leaf" : "branch") + " its tree needs");
        if (lower < kPageHeader || (lower - kPageHeader) % 2 != 0 || lower > upper ||
            upper > pageSize_)
            Damaged(where + " has bounds " + std::to_string(lower) + ", " + std::to_string(upper));
        const std::size_t nodes = (lower - kPageHeader) / 2;
        if (!leaf && nodes == 0) Damaged(where + " is a branch without children");
        for (std::size_t i = 0; i < nodes; ++i) {
            const std::size_t at = At<std::uint16_t>(page.data(), kPageHeader + 2 * i);
            if (at < upper || at + kNodeHeader > pageSize_)
                Damaged(where + " has a node outside it");
            const std::uint64_t lo = At<std::uint16_t>(page.data(), at);
            const std::uint64_t hi = At<std::uint16_t>(page.data(), at + 2);
            const std::uint64_t nodeFlags = At<std::uint16_t>(page.data(), at + 4);
            const std::size_t dataAt = at + kNodeHeader + At<std::uint16_t>(page.data(), at + 6);
            if (dataAt > pageSize_) Damaged(where + " has a key past its end");
            if (!leaf) {
                WalkPage(lo | hi << 16 | nodeFlags << 32, level + 1, depth, kind);
                continue;
            }
            const std::uint64_t dataSize = lo | hi << 16;
            if (nodeFlags & kDupData) Damaged(where + " has duplicates, which no table keeps");
            if (nodeFlags & kBigData) {
                if (dataAt + kWord > pageSize_) Damaged(where + " has a value past its end");
                Overflow(At<std::size_t>(page.data(), dataAt), dataSize, kind);
            } else if (dataAt + dataSize > pageSize_) {
                Damaged(where + " has a value past its end");
            } else if (nodeFlags & kSubData) {
                if (kind != Kind::Main || dataSize != kTableRecord)
                    Damaged(where + " has a table where none can be");
                Walk(TreeAt(page.data(), dataAt), Kind::Table);
            } else if (kind == Kind::Free) {
                FreeList(dataSize, dataSize >= kWord ? At<std::size_t>(page.data(), dataAt) : 0);
            }
        }
    }

    // A value on pages of its own.
    void Overflow(std::uint64_t number, std::uint64_t dataSize, Kind kind) {
        const std::string where = "overflow page " + std::to_string(number);
        if (number < 2 || number >= pages_) Damaged(where + " lies outside the pages claimed");
        unsigned char head[kPageHeader + kWord];
        Read(head, sizeof head, number * pageSize_);
        if (At<std::size_t>(head, 0) != number ||
            (At<std::uint16_t>(head, kFlagsAt) & kOverflow) == 0)
            Damaged(where + " is no overflow page");
        const std::uint32_t count = At<std::uint32_t>(head, kPagesAt);
        Visit(number, count);
        if (kPageHeader + dataSize > count * pageSize_)
            Damaged(where + " is shorter than its value");
        if (kind == Kind::Free)
            FreeList(dataSize, dataSize >= kWord ? At<std::size_t>(head, kPageHeader) : 0);
    }

    // A record of the free list: a count, then that many page numbers.
    static void FreeList(std::uint64_t size, std::uint64_t count) {
        if (size < kWord || size % kWord != 0 || count != size / kWord - 1)
            Damaged("a record of its free list holds " + std::to_string(size) + " bytes for " +
                    std::to_string(count) + " pages");
    }

    const int fd_;
    const std::uint64_t size_;
    std::uint64_t pageSize_ = 0;
    std::uint64_t pages_ = 0;
    std::set<std::uint64_t> seen_;
};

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
        if (!values_) return std::nullopt;
        Txn txn(env_, true);
        MDB_val k = Val(key), v{};
        int rc = mdb_get(txn.txn, *values_, &k, &v);
        if (rc == MDB_NOTFOUND) return std::nullopt;
        Check(rc, "read " + key);
        return std::string(static_cast<const char*>(v.mv_data), v.mv_size);
    }
    void Write(const std::string& key, const std::string& value) {
        if (!Writable("write " + key)) return;
        Txn txn(env_, false);
        MDB_val k = Val(key), v = Val(value);
        Check(mdb_put(txn.txn, *values_, &k, &v, 0), "write " + key);
        txn.Commit();
    }
    void Remove(const std::vector<std::string>& keys) {
        if (!Writable(keys.size() == 1 ? "remove " + keys[0] : "remove keys")) return;
        Txn txn(env_, false);
        for (const auto& key : keys) {
            MDB_val k = Val(key);
            int rc = mdb_del(txn.txn, *values_, &k, nullptr);
            if (rc != MDB_NOTFOUND) Check(rc, "remove " + key);
        }
        txn.Commit();
    }
    void Clear() {
        if (!Writable("clear")) return;
        Txn txn(env_, false);
        Check(mdb_drop(txn.txn, *values_, 0), "clear");
        txn.Commit();
    }
    std::vector<std::string> Keys() {
        if (!values_) return {};
        Txn txn(env_, true);
        MDB_cursor* cursor = nullptr;
        Check(mdb_cursor_open(txn.txn, *values_, &cursor), "list keys");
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

    // A damaged file (its meta pages claim more than it holds, or its pages
    // cannot be read through) is moved aside, kept as FILE.damaged, and an
    // empty store opens in its place. A file or folder this process may not
    // write opens for reading: its values are there, and each write is
    // logged and dropped.
    explicit Store(const fs::path& file) : file_(file) {
        bool movedAside = false;
        if (auto fault = FileCheck::Fault(file)) {
            KeepAside(*fault);
            movedAside = true;
        }
        for (;;) {
            int rc = OpenEnv();
            if (rc == MDB_SUCCESS) rc = OpenTables();
            if (rc == MDB_SUCCESS) return;
            if (env_) mdb_env_close(env_);
            env_ = nullptr;
            if (movedAside || !IsDamage(rc)) Check(rc, "open " + file.string());
            KeepAside(mdb_strerror(rc));
            movedAside = true;
        }
    }

    void KeepAside(const std::string& fault) {
        const auto aside = platform::MoveAside(file_);
        if (!aside)
            Fail("the store " + file_.string() + " is damaged (" + fault +
                 ") and cannot be moved aside");
        Log::Error("MMKVHelper: the store " + file_.string() + " is damaged (" + fault +
                   "): kept as " + aside->string() + ", an empty store opens in its place");
    }

    // The environment, opened for writing or, when the file or its folder
    // refuses that, for reading (without the lock file when it cannot be
    // made). With no file to read, the store is empty and stays so.
    int OpenEnv() {
        auto open = [&](unsigned flags) {
            int rc = mdb_env_create(&env_);
            if (rc != MDB_SUCCESS) return rc;
            mdb_env_set_maxdbs(env_, 2);
            mdb_env_set_mapsize(env_, kMapSize);
            rc = mdb_env_open(env_, file_.c_str(), MDB_NOSUBDIR | MDB_NOTLS | flags, 0644);
            if (rc != MDB_SUCCESS) {
                mdb_env_close(env_);
                env_ = nullptr;
            }
            return rc;
        };
        const int refused = open(0);
        readOnly_ = IsRefused(refused);
        if (!readOnly_) return refused;
        int rc = open(MDB_RDONLY);
        if (IsRefused(rc)) rc = open(MDB_RDONLY | MDB_NOLOCK);
        if (rc == ENOENT) rc = MDB_SUCCESS;
        if (rc == MDB_SUCCESS)
            Log::Error("MMKVHelper: the store " + file_.string() + " cannot be written (" +
                       mdb_strerror(refused) + "): its values are read, and no write is kept");
        return rc;
    }

    // The value and fact tables, made when missing unless the store is only
    // read (where a missing table reads as empty).
    int OpenTables() {
        if (!env_) return MDB_SUCCESS;
        MDB_txn* txn = nullptr;
        int rc = mdb_txn_begin(env_, nullptr, readOnly_ ? MDB_RDONLY : 0, &txn);
        for (auto [name, table] : {std::pair{kValuesDb, &values_}, std::pair{kMetaDb, &meta_}}) {
            if (rc != MDB_SUCCESS) break;
            MDB_dbi dbi = 0;
            rc = mdb_dbi_open(txn, name, readOnly_ ? 0 : MDB_CREATE, &dbi);
            if (rc == MDB_SUCCESS) *table = dbi;
            if (rc == MDB_NOTFOUND && readOnly_) rc = MDB_SUCCESS;
        }
        if (rc == MDB_SUCCESS) return mdb_txn_commit(txn);
        if (txn) mdb_txn_abort(txn);
        return rc;
    }

    bool Writable(const std::string& what) {
        if (!readOnly_) return true;
        Log::Error("MMKVHelper: " + what + " not kept: the store " + file_.string() +
                   " is read-only");
        return false;
    }

    // A store made under one crypt key opens only under that key. The store
    // keeps a random salt and the SHA-256 of salt and key, never the key.
    void CheckKey(const std::string& cryptKey) {
        if (!meta_) return;  // a store only read that has never been keyed
        Txn txn(env_, readOnly_);
        const std::string name = kKeyCheck;
        MDB_val k = Val(name), v{};
        int rc = mdb_get(txn.txn, *meta_, &k, &v);
        if (rc == MDB_SUCCESS) {
            std::string stored(static_cast<const char*>(v.mv_data), v.mv_size);
            if (stored.size() <= kSaltSize) Fail("damaged key check in " + file_.string());
            const std::string salt = stored.substr(0, kSaltSize);
            if (Sha256(salt + cryptKey) != stored.substr(kSaltSize))
                Fail("the crypt key does not open " + file_.string());
            return;
        }
        if (rc != MDB_NOTFOUND) Check(rc, "read key check");
        if (readOnly_) return;
        std::string salt(kSaltSize, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) != 1)
            Fail("no random salt");
        const std::string check = salt + Sha256(salt + cryptKey);
        MDB_val cv = Val(check);
        Check(mdb_put(txn.txn, *meta_, &k, &cv, 0), "write key check");
        txn.Commit();
    }

    fs::path file_;
    MDB_env* env_ = nullptr;
    bool readOnly_ = false;
    // Absent only in a store that is read and lacks them.
    std::optional<MDB_dbi> values_;
    std::optional<MDB_dbi> meta_;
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
