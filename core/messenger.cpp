/*
 * Keeps one process-wide table from event name to an ordered listener list that shares a single
 * callback type. Add, Remove and Snapshot take the lock, look the name up and compare types before
 * they use the list; Broadcast then calls the copy that Snapshot returns, with the lock released.
 * Add and Snapshot throw on a type mismatch, while Remove logs it.
 */
#include "core/messenger.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/scene_object.h"

namespace QXGameFramework::Core {
namespace {

struct Listeners {
    std::optional<MsgCallbackType> type;  // absent while the list is empty
    std::vector<std::shared_ptr<const void>> list;
};

struct State {
    std::mutex mutex;
    // The transparent std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, Listeners, std::less<>> eventTable;
    std::vector<std::string> permanentMessages;
    platform::Ref<MessengerHelper> helper;
};

// Never destroyed: listeners may be removed by objects torn down during exit.
State& TheState() {
    alignas(State) static unsigned char storage[sizeof(State)];
    static State* state = ::new (storage) State();
    return *state;
}

// The helper object is made at first use, and again for a new player once the
// previous player's scene (and the helper with it) is gone.
void EnsureHelper(State& s) {
    if (s.helper) return;
    auto* player = platform::Player::CurrentOrNull();
    // With no player, or off the main thread, the helper stays unmade and the caller carries on; a
    // later call tries again.
    if (!player || !player->IsMainThread()) return;
    auto object = platform::SceneObject::Create("_MessengerHelper");
    s.helper = object->AddComponent<MessengerHelper>();
}

std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

}  // namespace

void MessengerHelper::OnCreate() {
    if (auto* o = gameObject().get()) o->MarkSurviveSceneChange();
}

void Messenger::Add(std::string_view eventType, const MsgCallbackType& type,
                    std::shared_ptr<const void> target) {
    auto& s = TheState();
    EnsureHelper(s);
    // Locked only after EnsureHelper, so the helper's creation hook never runs with this
    // non-recursive mutex held.
    std::lock_guard lock(s.mutex);
    auto it = s.eventTable.find(eventType);
    if (it == s.eventTable.end())
        it = s.eventTable.emplace(std::string(eventType), Listeners{}).first;
    auto& entry = it->second;
    // The check comes before any change to the list: once "score" holds an int listener, adding a
    // string one throws and the list stays as it was.
    if (!entry.list.empty() && entry.type && !(*entry.type == type)) {
        throw ListenerException(
            "Attempting to add listener with inconsistent signature for event type " +
            std::string(eventType) + ". Current listeners have type " + entry.type->SimpleName() +
            " and listener being added has type " + type.SimpleName());
    }
    entry.type = type;
    // Duplicates are kept, so a callback added twice is called twice per broadcast.
    entry.list.push_back(std::move(target));
}

void Messenger::Remove(std::string_view eventType, const MsgCallbackType& type,
                       const std::shared_ptr<const void>& target, bool everyOccurrence) {
    auto& s = TheState();
    EnsureHelper(s);
    // The lock lives inside the try block, so unwinding releases it before the handler logs.
    try {
        std::lock_guard lock(s.mutex);
        auto it = s.eventTable.find(eventType);
        if (it == s.eventTable.end()) {
            throw ListenerException("Attempting to remove listener for type " + Quote(eventType) +
                                    " but Messenger doesn't know about this event type.");
        }
        auto& entry = it->second;
        if (entry.list.empty()) {
            throw ListenerException("Attempting to remove listener with for event type " +
                                    Quote(eventType) + " but current listener is null.");
        }
        if (entry.type && !(*entry.type == type)) {
            throw ListenerException(
                "Attempting to remove listener with inconsistent signature for event type " +
                std::string(eventType) + ". Current listeners have type " +
                entry.type->SimpleName() + " and listener being removed has type " +
                type.SimpleName());
        }
        if (everyOccurrence) {
            // Compares shared pointers, that is, callback identity and not the wrapped callable.
            std::erase(entry.list, target);
        } else {
            // Searches from the back: removing A from [A, B, A] leaves [A, B]. A reverse
            // iterator's base() lies one past its element, hence the std::next. A target that
            // isn't in the list is ignored without a log.
            auto last = std::find(entry.list.rbegin(), entry.list.rend(), target);
            if (last != entry.list.rend()) entry.list.erase(std::next(last).base());
        }
        // Dropping the empty entry lets the next Add choose a different callback type and makes a
        // broadcast find no entry instead of throwing.
        if (entry.list.empty()) s.eventTable.erase(it);
    } catch (const std::exception& e) {
        platform::Log::Info(std::string("Messenger: ") + e.what());
    }
}

std::vector<std::shared_ptr<const void>> Messenger::Snapshot(std::string_view eventType,
                                                             const MsgCallbackType& type) {
    auto& s = TheState();
    EnsureHelper(s);
    std::lock_guard lock(s.mutex);
    auto it = s.eventTable.find(eventType);
    // An unknown event is no error; the broadcast loops over nothing.
    if (it == s.eventTable.end()) return {};
    auto& entry = it->second;
    if (entry.list.empty() || !entry.type || !(*entry.type == type)) {
        throw BroadcastException("Broadcasting message " + Quote(eventType) +
                                 " but listeners have a different signature than the "
                                 "broadcaster.");
    }
    // The copy shares ownership, so a listener removed during the broadcast stays alive and is
    // still called in that round.
    return entry.list;
}

void Messenger::MarkAsPermanent(std::string_view eventType) {
    auto& s = TheState();
    EnsureHelper(s);
    std::lock_guard lock(s.mutex);
    s.permanentMessages.emplace_back(eventType);
}

void Messenger::Cleanup() {
    auto& s = TheState();
    EnsureHelper(s);
    std::lock_guard lock(s.mutex);
    // Names stay in permanentMessages, so a mark outlasts every Cleanup and may be set before the
    // event has listeners.
    std::erase_if(s.eventTable, [&](const auto& kv) {
        return std::find(s.permanentMessages.begin(), s.permanentMessages.end(), kv.first) ==
               s.permanentMessages.end();
    });
}

void Messenger::PrintEventTable() {
    auto& s = TheState();
    EnsureHelper(s);
    // Lines are gathered under the lock and logged after it is released.
    std::vector<std::string> lines;
    {
        std::lock_guard lock(s.mutex);
        lines.emplace_back("\t\t\t=== MESSENGER PrintEventTable ===");
        for (auto& [eventType, entry] : s.eventTable) {
            std::string name = entry.type && !entry.list.empty() ? entry.type->FullName() : "";
            lines.push_back("\t\t\t" + eventType + "\t\t" + name);
        }
        lines.emplace_back("\n");
    }
    for (auto& line : lines) platform::Log::Info(line);
}

}  // namespace QXGameFramework::Core
