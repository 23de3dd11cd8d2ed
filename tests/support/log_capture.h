#pragma once
// Captures the engine's log lines for the lifetime of the object.

#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/log.h"

namespace qxtest {

class LogCapture {
  public:
    struct Line {
        platform::LogLevel level;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    std::vector<std::string> Texts() const;
    // True when some line contains the fragment.
    bool Contains(const std::string& fragment) const;
    size_t Count(const std::string& fragment) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    int sink_;
};

}  // namespace qxtest
