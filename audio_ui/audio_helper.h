#pragma once
// AudioHelper: plays the game's background music on two music channels and
// its sound effects on one short-lived audio source per effect. Clips come
// from the packed asset archives (through AssetManager or a loader the game
// holds), from the addressable-asset system by address, or from the caller,
// and may be kept in a clip cache by name; the cache key depends on the
// operation family (archive: file + bundle + clip name; loader: the loader's
// path + clip name; addressable: the address; given clip: the file name).
// A clip that failed to load is not cached, so a later play tries again.
//
// Switches: a music play needs CanPlayAudio and CanPlayBgm, an effect play
// CanPlayAudio and CanPlayEffectAudio, and every play a non-empty name; a
// refused call does nothing. PauseAll and ReusmeAll set the master switch.
// The second music channel is reached only by the _Extra1 operations.
//
// Each frame, effect sources that have stopped playing are destroyed (paused
// ones stay until resumed or stopped). No texts are logged.
//
// Threading: main thread only; a component singleton whose object carries
// the listener, the two music sources and every effect source. The routines
// returned by the Bgm/Effect routines are run by the caller.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/single_ab_loader.h"
#include "core/mono_singleton.h"
#include "platform/archives/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace QXGameFrameworkHelper::Tool {

class AudioHelper : public QXGameFramework::Core::MonoSingleton<AudioHelper> {
  public:
    using ClipPtr = std::shared_ptr<platform::AudioClip>;
    using SourceRef = platform::Ref<platform::AudioSource>;

    float BgVolume = 0;
    float EffectVolume = 0;
    bool CanPlayAudio = true;
    bool CanPlayEffectAudio = true;
    bool CanPlayBgm = true;

    void Init() override;

    // Archives through AssetManager.
    SourceRef PlayEffect(const std::string& fileName, const std::string& bundleName,
                         const std::string& acName, const std::string& suffix, bool ifCache,
                         bool ifLoop);
    platform::Routine PlayBgm(std::string fileName, std::string bundleName, std::string acName,
                              std::string suffix, bool ifCache, bool ifLoop);
    // A loader the game holds.
    SourceRef PlayEffectFromSingleABLoader(
        const std::shared_ptr<QXGameFramework::AssetHelper::SingleABLoader>& singlgABLoader,
        const std::string& acName, const std::string& suffix, bool ifCache, bool ifLoop);
    platform::Routine PlayBgmFromSingleABLoader(
        std::shared_ptr<QXGameFramework::AssetHelper::SingleABLoader> singlgABLoader,
        std::string acName, std::string suffix, bool ifCache, bool ifLoop);
    // The addressable-asset system, by address. The routines play once the
    // load is done; the Task forms run the same routine on the helper
    // itself; the Async forms play from the load's completion. Effects
    // loaded by PlayEffectFromAddressableAsync replace the cached clip, the
    // others add it. Every load handle is released, failures included.
    platform::Routine PlayEffectFromAddressable(std::string fileName, bool ifCache, bool ifLoop);
    platform::Routine PlayBgmFromAddressable(std::string fileName, bool ifCache, bool ifLoop);
    void PlayEffectFromAddressableTask(const std::string& fileName, bool ifCache, bool ifLoop);
    void PlayBgmFromAddressableTask(const std::string& fileName, bool ifCache, bool ifLoop);
    void PlayEffectFromAddressableAsync(const std::string& fileName, bool ifCache, bool ifLoop);
    void PlayBgmFromAddressableAsync(const std::string& fileName, bool ifCache, bool ifLoop);
    // The only operation that plays on the second music channel.
    void PlayBgmFromAddressableAsync_Extra1(const std::string& fileName, bool ifCache, bool ifLoop);

    // A clip the caller has; a cached clip of that name wins.
    SourceRef PlayEffectForAudioClip(const std::string& fileName, const ClipPtr& clipTmp,
                                     bool ifCache, bool ifLoop);

    void PauseBgm();
    void ResumeBgm();
    void StopBgm();
    void PauseBgm_Extra1();
    void ResumeBgm_Extra1();
    void StopBgm_Extra();
    void PauseEff();
    void ResumeEff();
    void StopEffectAudio(const SourceRef& tmp);
    void StopEffectAudioByName(const std::string& name);
    void PauseAll();
    void ReusmeAll();

    void SetBgmVolume(float v);
    void SetEffectVolume(float v);
    // Sets BgVolume only; no channel changes and t plays no part.
    void SetBgmVolumeByTime(float v, float t);
    void DoBgmVolumeByTime(float v, float t);
    void DoBgmExtra1VolumeByTime(float v, float t);
    void DoEffectVolumeByTime(const std::string& name, float v, float t);

    void CacheAudioClip(const std::string& fileName, const ClipPtr& clip);
    // The normal click sound: none.
    void NormalBtClickClip() {}

    // For the game's inspection and tests.
    const std::vector<SourceRef>& EffectSources() const { return _effectAudio; }
    SourceRef BgmSource() const { return _bgAudio; }
    SourceRef BgmExtraSource() const { return _bgAudioExtra_1; }
    ClipPtr CachedClip(const std::string& key) const;

  protected:
    void Update() override;

  private:
    bool MayPlayBgm(const std::string& name) const {
        return CanPlayAudio && CanPlayBgm && !name.empty();
    }
    bool MayPlayEffect(const std::string& name) const {
        return CanPlayAudio && CanPlayEffectAudio && !name.empty();
    }
    ClipPtr Cached(const std::string& key) const;
    // Stores under key when absent ("add"); a missing clip is never stored.
    void CacheAdd(const std::string& key, const ClipPtr& clip);
    void CacheReplace(const std::string& key, const ClipPtr& clip);
    SourceRef StartEffect(const ClipPtr& clip, bool ifLoop);
    static void StartMusic(const SourceRef& channel, const ClipPtr& clip, bool ifLoop);
    SourceRef MakeChannel();
    enum class Target { Effect, Bgm, BgmExtra };
    platform::Routine PlayFromAddressable(std::string fileName, bool ifCache, bool ifLoop,
                                          Target target);
    void PlayFromAddressableAsync(const std::string& fileName, bool ifCache, bool ifLoop,
                                  Target target, bool replace);
    void PlayOn(Target target, const ClipPtr& clip, bool ifLoop);
    void FadeVolume(const SourceRef& source, float v, float t);
    void DestroySource(const SourceRef& source);

    std::map<std::string, ClipPtr> _audioCache;
    SourceRef _bgAudio;
    SourceRef _bgAudioExtra_1;
    std::vector<SourceRef> _effectAudio;
};

}  // namespace QXGameFrameworkHelper::Tool
