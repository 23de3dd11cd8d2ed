#pragma once
// A Java host for tests: records every call (class, method, typed arguments,
// expected result type, calling thread and whether it was attached), answers
// with scripted values, scripted Java exceptions or scripted handlers per
// (class, method), and with the result type's default otherwise. In strict
// mode an unscripted method raises JavaException, as an unknown Java method
// would. Thread-safe; handlers run outside the host's lock.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/java/java_host.h"

namespace platform {

class RecordingJavaHost : public JavaHost {
  public:
    enum class CallKind { FindClass, Static, NewObject, Instance };

    struct Call {
        CallKind kind = CallKind::Static;
        std::string className;
        JavaObjectId object = 0;  // the object of an instance call or the one made
        std::string method;
        std::vector<JavaArg> args;
        JavaType resultType = JavaType::Void;
        std::thread::id thread;
        bool attached = false;
    };

    using Handler = std::function<JavaResult(const Call&)>;

    // Scripts the answer of (class, method), for static and instance calls.
    void SetAnswer(const std::string& className, const std::string& method, JavaResult value);
    // Scripts a Java exception with this message.
    void SetException(const std::string& className, const std::string& method,
                      const std::string& message);
    // Scripts a handler that computes the answer (and may throw JavaException).
    void SetHandler(const std::string& className, const std::string& method, Handler handler);
    // Strict: an unscripted method raises JavaException.
    void SetStrict(bool strict);
    // Classes whose FindClass raises JavaException (a class the SDK lacks).
    void SetMissingClass(const std::string& className);

    std::vector<Call> Calls() const;
    // The static and instance calls of one method, in order.
    std::vector<Call> CallsTo(const std::string& method) const;
    // The FindClass calls, i.e. how many handles were made per class.
    std::size_t ClassLookups(const std::string& className) const;
    void Clear();

    void FindClass(const std::string& className) override;
    JavaResult CallStatic(const std::string& className, const std::string& method,
                          const std::vector<JavaArg>& args, JavaType resultType) override;
    JavaObjectId NewObject(const std::string& className) override;
    JavaResult CallInstance(const std::string& className, JavaObjectId object,
                            const std::string& method, const std::vector<JavaArg>& args,
                            JavaType resultType) override;

  private:
    struct Script {
        std::optional<JavaResult> value;
        std::optional<std::string> exception;
        Handler handler;
    };

    JavaResult Answer(Call call);
    Call Record(CallKind kind, const std::string& className, JavaObjectId object,
                const std::string& method, const std::vector<JavaArg>& args, JavaType resultType);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::map<std::pair<std::string, std::string>, Script> scripts_;
    std::vector<std::string> missingClasses_;
    bool strict_ = false;
    JavaObjectId nextObject_ = 1;
};

}  // namespace platform
