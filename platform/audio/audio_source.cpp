/*
 * Keeps a playback clock that Update advances by frame time, only while the source is playing and
 * not paused; Play and Stop reset it.
 */
#include "platform/audio/audio_source.h"

#include <cmath>

#include "platform/engine/time.h"

namespace platform {

void AudioSource::Play() {
    time_ = 0;
    paused_ = false;
    playing_ = clip && clip->length() > 0;
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

void AudioSource::OnEnabled() {
    // Enabling the component again later does not restart the clip.
    if (awoken_) return;
    awoken_ = true;
    if (playOnAwake) Play();
}

void AudioSource::Update() {
    if (!isPlaying()) return;
    const float length = clip ? clip->length() : 0.0f;
    if (length <= 0) {
        playing_ = false;
        return;
    }
    time_ += Time::unscaledDeltaTime();
    if (time_ < length) return;
    if (loop) {
        // Keeps the overshoot: with a 2 second clip, 2.3 wraps to 0.3.
        time_ = std::fmod(time_, length);
    } else {
        playing_ = false;
        time_ = 0;
    }
}

}  // namespace platform
