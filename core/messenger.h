#pragma once
// Messenger: the broadcaster of named events. Listeners (MsgCallback<> to
// MsgCallback<T, U, V>) register under an event type; Broadcast calls every
// listener of that type with the broadcast's arguments, over the list as it
// stood when the broadcast began. All listeners of one event type have the
// same callback type, checked on every add, remove and broadcast. Event types
// marked permanent survive Cleanup. At first use a scene object
// "_MessengerHelper" is made, marked to survive scene changes (made again when
// a new player runs and the old one is gone).
//
// Broadcast takes its argument types explicitly, as the listeners declared
// them: Messenger::Broadcast<int, std::string>("score", 3, "x").
//
// The tables live in the shell library (shared with game modules). Threading:
// main thread; the tables are guarded, and no lock is held while listeners
// run.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/msg_callback.h"
#include "platform/engine/component.h"

namespace QXGameFramework::Core {

// The component of "_MessengerHelper": keeps its object across scene changes.
class MessengerHelper : public platform::Behaviour {
  protected:
    void OnCreate() override;
};

class Messenger {
  public:
    // A bad add or remove.
    class ListenerException : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };
    // A broadcast whose callback type does not match the listeners'.
    class BroadcastException : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    // Appends the listener; raises ListenerException on a mismatched type.
    template <class... Args>
    static void AddListener(std::string_view eventType, const MsgCallback<Args...>& handler) {
        Add(eventType, MsgCallback<Args...>::Type(), handler.Target());
    }
    // Removes the last occurrence of the listener; a failed check is logged.
    template <class... Args>
    static void RemoveListener(std::string_view eventType, const MsgCallback<Args...>& handler) {
        Remove(eventType, MsgCallback<Args...>::Type(), handler.Target(), false);
    }
    // Removes every occurrence of the listener; a failed check is logged.
    static void RemoveListener(std::string_view eventType, const Delegate& handler) {
        Remove(eventType, handler.Type(), handler.Target(), true);
    }
    // Calls every listener of the event type; nothing when it has no entry;
    // raises BroadcastException when the listeners take other arguments. A
    // listener's error ends the broadcast and reaches the caller.
    template <class... Args>
    static void Broadcast(std::string_view eventType, std::type_identity_t<Args>... args) {
        using Callback = MsgCallback<Args...>;
        auto listeners = Snapshot(eventType, Callback::Type());
        for (auto& l : listeners) {
            auto& f = *std::static_pointer_cast<const typename Callback::Function>(l);
            f(args...);
        }
    }

    // Keeps the event type's listeners through Cleanup.
    static void MarkAsPermanent(std::string_view eventType);
    // Removes every event type that is not permanent.
    static void Cleanup();
    // Logs the table at information level.
    static void PrintEventTable();

  private:
    static void Add(std::string_view eventType, const MsgCallbackType& type,
                    std::shared_ptr<const void> target);
    static void Remove(std::string_view eventType, const MsgCallbackType& type,
                       const std::shared_ptr<const void>& target, bool everyOccurrence);
    // The listeners at the start of a broadcast, after its checks.
    static std::vector<std::shared_ptr<const void>> Snapshot(std::string_view eventType,
                                                             const MsgCallbackType& type);
};

}  // namespace QXGameFramework::Core
