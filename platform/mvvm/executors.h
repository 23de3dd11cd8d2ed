#pragma once
// Executors: the UI framework's runner of routines that belong to no
// component of the caller. They run on a hidden object of the current scene
// that survives scene changes; the object is made on first use and again
// after it was destroyed (a new player, say).
//
// Threading: main thread.

#include "platform/engine/component.h"

namespace platform::mvvm {

class Executors {
  public:
    // Starts the routine; it advances at once to its first yield. Raises
    // std::logic_error when no player is running.
    static Coroutine RunOnCoroutine(EnumeratorPtr routine);
    static Coroutine RunOnCoroutine(Routine&& routine) {
        return RunOnCoroutine(Routine::Share(std::move(routine)));
    }
    static void StopCoroutine(Coroutine c);
};

}  // namespace platform::mvvm
