/*
 * Appends each host call to a shared log, then answers static and instance calls from a script
 * table keyed by class and method. CallStatic and CallInstance hand the copy returned by Record to
 * Answer, which fetches the script under the lock and acts on it after release. One mutex guards
 * all the state and is not recursive, so a method must not call another locking one while it holds
 * it.
 */
#include "platform/java/recording_java_host.h"

#include <algorithm>

#include "platform/java/java_exception.h"
#include "platform/java/java_vm.h"

namespace platform {

void RecordingJavaHost::SetAnswer(const std::string& className, const std::string& method,
                                  JavaResult value) {
    std::lock_guard lock(mutex_);
    // The whole entry is replaced, so an exception or handler scripted earlier for this pair no
    // longer applies.
    scripts_[{className, method}] = Script{std::move(value), std::nullopt, nullptr};
}

void RecordingJavaHost::SetException(const std::string& className, const std::string& method,
                                     const std::string& message) {
    std::lock_guard lock(mutex_);
    scripts_[{className, method}] = Script{std::nullopt, message, nullptr};
}

void RecordingJavaHost::SetHandler(const std::string& className, const std::string& method,
                                   Handler handler) {
    std::lock_guard lock(mutex_);
    scripts_[{className, method}] = Script{std::nullopt, std::nullopt, std::move(handler)};
}

void RecordingJavaHost::SetStrict(bool strict) {
    std::lock_guard lock(mutex_);
    strict_ = strict;
}

void RecordingJavaHost::SetMissingClass(const std::string& className) {
    std::lock_guard lock(mutex_);
    missingClasses_.push_back(className);
}

std::vector<RecordingJavaHost::Call> RecordingJavaHost::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<RecordingJavaHost::Call> RecordingJavaHost::CallsTo(const std::string& method) const {
    std::lock_guard lock(mutex_);
    std::vector<Call> out;
    for (const auto& call : calls_) {
        // The kind test keeps out constructions, which are logged under the method "<init>", and
        // class lookups, logged with an empty one.
        if ((call.kind == CallKind::Static || call.kind == CallKind::Instance) &&
            call.method == method) {
            out.push_back(call);
        }
    }
    return out;
}

std::size_t RecordingJavaHost::ClassLookups(const std::string& className) const {
    std::lock_guard lock(mutex_);
    // Failed lookups count too, because FindClass records before it checks for a missing class.
    return static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
        return c.kind == CallKind::FindClass && c.className == className;
    }));
}

void RecordingJavaHost::Clear() {
    std::lock_guard lock(mutex_);
    // Only the log is emptied. Scripts, strict mode, missing classes and the id counter stay, so
    // object ids keep rising.
    calls_.clear();
}

RecordingJavaHost::Call RecordingJavaHost::Record(CallKind kind, const std::string& className,
                                                  JavaObjectId object, const std::string& method,
                                                  const std::vector<JavaArg>& args,
                                                  JavaType resultType) {
    // Filled in on the calling thread, so the thread id and the attachment flag describe the
    // caller.
    Call call{kind,
              className,
              object,
              method,
              args,
              resultType,
              std::this_thread::get_id(),
              JavaVM::IsCurrentThreadAttached()};
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    // A copy, since a reference into the log could dangle once another thread appends or clears.
    return call;
}

void RecordingJavaHost::FindClass(const std::string& className) {
    // Record locks and unlocks the mutex itself, so it has to finish before the lock below is
    // taken.
    Record(CallKind::FindClass, className, 0, "", {}, JavaType::Void);
    std::lock_guard lock(mutex_);
    if (std::find(missingClasses_.begin(), missingClasses_.end(), className) !=
        missingClasses_.end()) {
        throw JavaException("java.lang.ClassNotFoundException: " + className);
    }
}

JavaResult RecordingJavaHost::CallStatic(const std::string& className, const std::string& method,
                                         const std::vector<JavaArg>& args, JavaType resultType) {
    return Answer(Record(CallKind::Static, className, 0, method, args, resultType));
}

JavaObjectId RecordingJavaHost::NewObject(const std::string& className) {
    JavaObjectId id = 0;
    {
        // The inner block releases the mutex before Record takes it again. In between another
        // thread may record, so concurrent constructions can be logged out of id order.
        std::lock_guard lock(mutex_);
        id = nextObject_++;
    }
    Record(CallKind::NewObject, className, id, "<init>", {}, JavaType::Void);
    return id;
}

JavaResult RecordingJavaHost::CallInstance(const std::string& className, JavaObjectId object,
                                           const std::string& method,
                                           const std::vector<JavaArg>& args, JavaType resultType) {
    return Answer(Record(CallKind::Instance, className, object, method, args, resultType));
}

JavaResult RecordingJavaHost::Answer(Call call) {
    Script script;
    bool found = false;
    bool strict = false;
    {
        std::lock_guard lock(mutex_);
        auto it = scripts_.find({call.className, call.method});
        if (it != scripts_.end()) {
            // Copied so that the handler can run unlocked: it may call this host again or even
            // replace its own script.
            script = it->second;
            found = true;
        }
        strict = strict_;
    }
    if (!found) {
        if (strict) {
            throw JavaException("java.lang.NoSuchMethodError: " + call.className + "." +
                                call.method);
        }
        // A call that expects int gets 0 here, which JavaObject::CallBool reads as false.
        return DefaultResult(call.resultType);
    }
    if (script.exception) throw JavaException(*script.exception);
    if (script.handler) return script.handler(call);
    // The value goes out as scripted, without conversion to the expected type: an int answer to a
    // call for long long makes ResultAs throw.
    return *script.value;
}

}  // namespace platform
