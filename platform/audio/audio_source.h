#pragma once
// The audio stand-in: a listener marker and sound sources. A source plays a
// clip (platform/archives' AudioClip: nothing is decoded, only the clip's
// length counts) with a volume and a loop flag; it advances with the
// player's frames in real (unscaled) time, as sound does: a clip without
// loop stops playing once its length has passed, a looping one wraps. A
// source without a clip, or with a clip of no length, plays nothing: it
// reads as not playing after Play.
//
// Threading: main thread.

#include <memory>

#include "platform/archives/audio_clip.h"
#include "platform/engine/component.h"

namespace platform {

// The scene's ears; one per scene. The stand-in only marks the object.
class AudioListener : public Component {};

class AudioSource : public Component {
  public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1;
    // Starts playing when the component is enabled the first time.
    bool playOnAwake = true;

    // Plays the clip from the beginning.
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    // Seconds into the clip.
    float time() const { return time_; }

  protected:
    void OnEnabled() override;
    void Update() override;

  private:
    bool playing_ = false;
    bool paused_ = false;
    bool awoken_ = false;
    float time_ = 0;
};

}  // namespace platform
