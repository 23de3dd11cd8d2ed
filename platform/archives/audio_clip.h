#pragma once
// AudioClip: a sound as the audio system plays it: its sample format and
// length, and the encoded bytes as stored. Nothing decodes them on this
// machine; the audio stand-in only needs the clip's name and length.
//
// Threading: main thread.

#include <string>

#include "platform/archives/asset.h"

namespace platform {

class AudioClip : public Asset {
  public:
    static constexpr std::string_view kTypeTag = "audio";

    AudioClip(std::string name, int frequency, int channels, long long samples, std::string data)
        : Asset(std::move(name)),
          frequency_(frequency),
          channels_(channels),
          samples_(samples),
          data_(std::move(data)) {}
    std::string_view TypeTag() const override { return kTypeTag; }

    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    long long samples() const { return samples_; }
    // Seconds: samples / frequency (0 without a frequency).
    float length() const {
        return frequency_ > 0 ? static_cast<float>(static_cast<double>(samples_) / frequency_)
                              : 0.0f;
    }
    const std::string& data() const { return data_; }

  protected:
    void ReleaseData() override { std::string().swap(data_); }

  private:
    int frequency_;
    int channels_;
    long long samples_;
    std::string data_;
};

}  // namespace platform
