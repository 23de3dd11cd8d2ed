#pragma once
// StoreUtils<T>: the typed facade of the store (StoreUtils<> in
// store_utils.h) for a record type T. It owns one untyped store, forwards to
// it, refuses null texts, dispatches an untyped value to the typed setters by
// its kind, and resets the store to the members of a freshly constructed T.
//
// T's serialisation hook: T is default-constructible and converts to JSON
// through nlohmann-json (a to_json(nlohmann::json&, const T&) found by
// argument-dependent lookup, for instance from NLOHMANN_DEFINE_TYPE_INTRUSIVE,
// or an adl_serializer<T>).
// Members written as JSON null (absent texts) are ignored by Reset.
//
// Threading: as the untyped store - the main thread for every operation.

#include <concepts>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "storage/data_value.h"
#include "storage/store_utils.h"

namespace Qx::Utils::DataSync {

// The record types a typed store accepts.
template <class T>
concept StoreRecord = std::default_initializable<T> && requires(const T& t) {
    nlohmann::json(t);
};

// Helpers of StoreUtils<T> that do not depend on T (store_utils_t.cpp).
struct StoreUtilsTyped {
    // Throws std::invalid_argument naming `value`.
    [[noreturn]] static void ThrowNull();
    // The untyped Set: dispatches by kind in the order text, 32-bit integer,
    // 64-bit integer, 32-bit float, 64-bit float, bool; null raises
    // std::invalid_argument naming `value`, any other kind raises
    // std::invalid_argument with "set不支持类型, key: {0} value:{1}".
    static void SetUntyped(StoreUtils<>& core, const std::string& key, const DataValue& value,
                           bool isUpdate);
    // A record's JSON as key-to-value map: nulls dropped (also inside nested
    // objects), whole numbers as 64-bit integers, other numbers as 64-bit
    // floats, texts, bools, nested objects and arrays as JSON nodes.
    static ValueMap JsonToValues(const nlohmann::json& record);
};

template <class T>
class StoreUtils {
  public:
    StoreUtils() : core(std::make_unique<StoreUtils<>>()) {}
    // The finalizer: Dispose(false). (The owned store still stops when it is
    // destroyed with this object.)
    virtual ~StoreUtils() { Dispose(false); }
    StoreUtils(const StoreUtils&) = delete;
    StoreUtils& operator=(const StoreUtils&) = delete;

    // The store's Init; T's defaults are not loaded.
    platform::Routine Init(const std::string& path, const std::string& table) {
        return core->Init(path, table);
    }
    bool IsInit() const { return core->IsInit(); }

    // Key and text taken by value and moved on, as the store takes them.
    void Set(std::string key, std::string value, bool isUpdate) {
        core->Set(std::move(key), std::move(value), isUpdate);
    }
    // A null text raises std::invalid_argument naming `value`.
    void Set(std::string key, const char* value, bool isUpdate) {
        if (value == nullptr) StoreUtilsTyped::ThrowNull();
        core->Set(std::move(key), value, isUpdate);
    }
    void Set(std::string key, std::int32_t value, bool isUpdate) {
        core->Set(std::move(key), value, isUpdate);
    }
    void Set(std::string key, std::int64_t value, bool isUpdate) {
        core->Set(std::move(key), value, isUpdate);
    }
    void Set(std::string key, float value, bool isUpdate) {
        core->Set(std::move(key), value, isUpdate);
    }
    void Set(std::string key, double value, bool isUpdate) {
        core->Set(std::move(key), value, isUpdate);
    }
    void Set(std::string key, bool value, bool isUpdate) {
        core->Set(std::move(key), value, isUpdate);
    }
    // The untyped Set (see StoreUtilsTyped::SetUntyped); nothing is stored
    // when it raises.
    void Set(const std::string& key, const DataValue& value, bool isUpdate) {
        StoreUtilsTyped::SetUntyped(*core, key, value, isUpdate);
    }
    // The whole map, without a kind check.
    void Set(const ValueMap& values, bool isUpdate) { core->Save(values, isUpdate); }

    std::string Get(const std::string& key, const std::string& defaultValue) const {
        return core->Get(key, defaultValue);
    }
    std::string Get(const std::string& key, const char* defaultValue) const {
        return core->Get(key, defaultValue);
    }
    std::int32_t Get(const std::string& key, std::int32_t defaultValue) const {
        return core->Get(key, defaultValue);
    }
    std::int64_t Get(const std::string& key, std::int64_t defaultValue) const {
        return core->Get(key, defaultValue);
    }
    float Get(const std::string& key, float defaultValue) const {
        return core->Get(key, defaultValue);
    }
    double Get(const std::string& key, double defaultValue) const {
        return core->Get(key, defaultValue);
    }
    bool Get(const std::string& key, bool defaultValue) const {
        return core->Get(key, defaultValue);
    }

    ValueMap GetUpdate() const { return core->GetUpdate(); }
    ValueMap GetDataAll() const { return core->GetAll(); }
    void RemoveUpdateKey(const std::vector<std::string>& keys) { core->RemoveUpdate(keys); }
    // Clears the tags of the keys whose value is still the one given.
    void RemoveUpdateKeyIfSame(const ValueMap& values) { core->RemoveUpdateIfSame(values); }
    void Clear() { core->Clear(); }
    // Clear, then T's non-null members as untagged entries.
    void Reset() {
        Clear();
        LoadDefaultValue();
    }

    virtual void Dispose() { Dispose(true); }
    virtual void Dispose(bool dispose) {
        if (_disposed) return;
        if (dispose) core->Dispose();
        _disposed = true;
    }

    // The owned untyped store.
    StoreUtils<>& Core() { return *core; }

  private:
    void LoadDefaultValue() {
        static_assert(StoreRecord<T>, "T needs a default constructor and to_json");
        nlohmann::json j = T{};
        Set(StoreUtilsTyped::JsonToValues(j), false);
    }

    std::unique_ptr<StoreUtils<>> core;
    bool _disposed = false;
};

}  // namespace Qx::Utils::DataSync
