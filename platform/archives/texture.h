#pragma once
// Texture: an image asset (its size and the stored image bytes). A sprite
// sheet is a texture stored with its sprites as sub-objects.
//
// Threading: main thread.

#include <string>

#include "platform/archives/asset.h"

namespace platform {

class Texture : public Asset {
  public:
    static constexpr std::string_view kTypeTag = "texture";

    Texture(std::string name, int width, int height, std::string data)
        : Asset(std::move(name)), width_(width), height_(height), data_(std::move(data)) {}
    std::string_view TypeTag() const override { return kTypeTag; }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& data() const { return data_; }

  protected:
    void ReleaseData() override { std::string().swap(data_); }

  private:
    int width_;
    int height_;
    std::string data_;
};

}  // namespace platform
