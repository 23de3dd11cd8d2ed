#pragma once
// TextAsset: a text or binary file shipped as an asset (CSV tables, XML and
// JSON documents, localization data). The bytes are kept as they were stored.
//
// Threading: main thread.

#include <string>

#include "platform/archives/asset.h"

namespace platform {

class TextAsset : public Asset {
  public:
    static constexpr std::string_view kTypeTag = "text";

    TextAsset(std::string name, std::string bytes)
        : Asset(std::move(name)), bytes_(std::move(bytes)) {}
    std::string_view TypeTag() const override { return kTypeTag; }

    // The stored bytes read as text (UTF-8), and the same bytes.
    const std::string& text() const { return bytes_; }
    const std::string& bytes() const { return bytes_; }

  protected:
    void ReleaseData() override { std::string().swap(bytes_); }

  private:
    std::string bytes_;
};

}  // namespace platform
