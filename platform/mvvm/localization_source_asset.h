#pragma once
// LocalizationSourceAsset: the UI framework's stored localization asset. Its
// source (which may be missing, as in an asset saved half-made) yields the
// entries it holds, key to typed value. The addressable-asset system builds
// it from a catalog entry of type "localization-source"; a game can make
// one in code as well.
//
// Threading: main thread.

#include <memory>
#include <string>
#include <string_view>

#include "platform/archives/asset.h"
#include "platform/mvvm/i_data_provider.h"

namespace platform::mvvm {

class LocalizationSource {
  public:
    explicit LocalizationSource(LocalizedData data) : data_(std::move(data)) {}
    const LocalizedData& GetData() const { return data_; }

  private:
    LocalizedData data_;
};

class LocalizationSourceAsset : public Asset {
  public:
    static constexpr std::string_view kTypeTag = "localization-source";

    LocalizationSourceAsset(std::string name, std::shared_ptr<LocalizationSource> source)
        : Asset(std::move(name)), Source(std::move(source)) {}
    std::string_view TypeTag() const override { return kTypeTag; }

    std::shared_ptr<LocalizationSource> Source;

  protected:
    void ReleaseData() override { Source.reset(); }
};

}  // namespace platform::mvvm
