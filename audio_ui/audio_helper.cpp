/*
 * Each play operation takes one path: check the switches and the name, build a cache key, look in
 * _audioCache, load on a miss, then start the clip. Effects end in StartEffect, which lists a new
 * source in _effectAudio until Update finds it finished and destroys it. Music ends in StartMusic,
 * which reuses one of two long-lived channels. Init creates those channels, so it has to run
 * before music can play.
 */
#include "audio_ui/audio_helper.h"

#include <algorithm>

#include "assets/asset_manager.h"
#include "platform/addressables/addressables.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"

namespace QXGameFrameworkHelper::Tool {

using QXGameFrameworkHelper::AssetHelper::AssetManager;
using QXGameFrameworkHelper::AssetHelper::PlayMode;

void AudioHelper::Init() {
    // Set before the channels are made, because MakeChannel copies BgVolume into the new source;
    // with the initial 0 the music would start silent.
    BgVolume = 1;
    EffectVolume = 1;
    if (auto* o = gameObject().get()) o->AddComponent<platform::AudioListener>();
    _bgAudio = MakeChannel();
    _bgAudioExtra_1 = MakeChannel();
}

AudioHelper::SourceRef AudioHelper::MakeChannel() {
    auto* o = gameObject().get();
    if (!o) return {};
    auto source = o->AddComponent<platform::AudioSource>();
    source->playOnAwake = true;
    source->loop = true;
    source->volume = BgVolume;
    return source;
}

AudioHelper::ClipPtr AudioHelper::Cached(const std::string& key) const {
    auto it = _audioCache.find(key);
    return it == _audioCache.end() ? nullptr : it->second;
}

AudioHelper::ClipPtr AudioHelper::CachedClip(const std::string& key) const { return Cached(key); }

void AudioHelper::CacheAdd(const std::string& key, const ClipPtr& clip) {
    if (clip) _audioCache.try_emplace(key, clip);
}

void AudioHelper::CacheReplace(const std::string& key, const ClipPtr& clip) {
    if (clip) _audioCache[key] = clip;
}

// Volume, clip and loop are set before Play so the sound starts with them. Listing the source in
// _effectAudio is what lets the pause, volume, stop and cleanup operations reach it; otherwise it
// would stay on the object after it ended.
AudioHelper::SourceRef AudioHelper::StartEffect(const ClipPtr& clip, bool ifLoop) {
    auto* o = gameObject().get();
    if (!o) return {};
    auto source = o->AddComponent<platform::AudioSource>();
    source->volume = EffectVolume;
    source->clip = clip;
    source->loop = ifLoop;
    source->Play();
    _effectAudio.push_back(source);
    return source;
}

// Starting a piece replaces the clip on the channel, so a channel holds one piece at a time. The
// volume is left alone, so a level set or faded earlier carries over to the next piece.
void AudioHelper::StartMusic(const SourceRef& channel, const ClipPtr& clip, bool ifLoop) {
    auto* c = channel.get();
    if (!c) return;
    c->clip = clip;
    c->loop = ifLoop;
    c->Play();
}

AudioHelper::SourceRef AudioHelper::PlayEffect(const std::string& fileName,
                                               const std::string& bundleName,
                                               const std::string& acName, const std::string& suffix,
                                               bool ifCache, bool ifLoop) {
    if (!MayPlayEffect(acName)) return {};
    // The key is plain concatenation: file "ui", bundle "sounds" and clip "click" give
    // "uisoundsclick", which is also the string CachedClip expects.
    const std::string key = fileName + bundleName + acName;
    ClipPtr clip = Cached(key);
    if (!clip) {
        clip = AssetManager::LoadObject<platform::AudioClip>(
            fileName, bundleName, acName, false, suffix,
            AssetManager::CurPlayMode == PlayMode::UseAssetDatabase);
        if (ifCache) CacheAdd(key, clip);
    }
    return StartEffect(clip, ifLoop);
}

// The strings are taken by value so that the coroutine frame owns them; references could dangle
// once the caller's statement ends while the routine is still running.
platform::Routine AudioHelper::PlayBgm(std::string fileName, std::string bundleName,
                                       std::string acName, std::string suffix, bool ifCache,
                                       bool ifLoop) {
    if (!MayPlayBgm(acName)) co_return;
    const std::string key = fileName + bundleName + acName;
    ClipPtr clip = Cached(key);
    if (!clip) {
        clip = AssetManager::LoadObject<platform::AudioClip>(fileName, bundleName, acName, false,
                                                             suffix, false);
        co_yield nullptr;
        if (ifCache) CacheAdd(key, clip);
    }
    StartMusic(_bgAudio, clip, ifLoop);
    co_yield nullptr;
}

AudioHelper::SourceRef AudioHelper::PlayEffectFromSingleABLoader(
    const std::shared_ptr<QXGameFramework::AssetHelper::SingleABLoader>& singlgABLoader,
    const std::string& acName, const std::string& suffix, bool ifCache, bool ifLoop) {
    if (!MayPlayEffect(acName) || !singlgABLoader) return {};
    // The key leaves out the suffix, while the load uses it: path "p/", clip "click" and suffix
    // ".ogg" load "click.ogg" and cache it under "p/click".
    const std::string key = singlgABLoader->GetDownLoadPath() + acName;
    ClipPtr clip = Cached(key);
    if (!clip) {
        clip = singlgABLoader->LoadResource<platform::AudioClip>(acName + suffix, false);
        if (ifCache) CacheAdd(key, clip);
    }
    return StartEffect(clip, ifLoop);
}

// Holding the shared pointer by value keeps the loader alive as long as the routine. The music
// starts before the single yield.
platform::Routine AudioHelper::PlayBgmFromSingleABLoader(
    std::shared_ptr<QXGameFramework::AssetHelper::SingleABLoader> singlgABLoader,
    std::string acName, std::string suffix, bool ifCache, bool ifLoop) {
    if (!MayPlayBgm(acName) || !singlgABLoader) co_return;
    const std::string key = singlgABLoader->GetDownLoadPath() + acName;
    ClipPtr clip = Cached(key);
    if (!clip) {
        clip = singlgABLoader->LoadResource<platform::AudioClip>(acName + suffix, false);
        if (ifCache) CacheAdd(key, clip);
    }
    StartMusic(_bgAudio, clip, ifLoop);
    co_yield nullptr;
}

void AudioHelper::PlayOn(Target target, const ClipPtr& clip, bool ifLoop) {
    switch (target) {
        case Target::Effect: StartEffect(clip, ifLoop); break;
        case Target::Bgm: StartMusic(_bgAudio, clip, ifLoop); break;
        case Target::BgmExtra: StartMusic(_bgAudioExtra_1, clip, ifLoop); break;
    }
}

platform::Routine AudioHelper::PlayFromAddressable(std::string fileName, bool ifCache, bool ifLoop,
                                                   Target target) {
    // Bgm and BgmExtra both obey the music switch; only Effect is judged by the effect switch.
    const bool allowed = target == Target::Effect ? MayPlayEffect(fileName) : MayPlayBgm(fileName);
    if (!allowed) co_return;
    if (ClipPtr cached = Cached(fileName)) {
        PlayOn(target, cached, ifLoop);
        co_return;
    }
    auto handle = platform::Addressables::LoadAssetAsync<platform::AudioClip>(fileName);
    co_yield platform::AsyncOperationPtr(handle);
    if (handle.Status() == platform::AsyncOperationStatus::Succeeded && handle.Result()) {
        if (ifCache) CacheAdd(fileName, handle.Result());
        PlayOn(target, handle.Result(), ifLoop);
    }
    platform::Addressables::Release(handle);
}

platform::Routine AudioHelper::PlayEffectFromAddressable(std::string fileName, bool ifCache,
                                                         bool ifLoop) {
    return PlayFromAddressable(std::move(fileName), ifCache, ifLoop, Target::Effect);
}

platform::Routine AudioHelper::PlayBgmFromAddressable(std::string fileName, bool ifCache,
                                                      bool ifLoop) {
    return PlayFromAddressable(std::move(fileName), ifCache, ifLoop, Target::Bgm);
}

void AudioHelper::PlayEffectFromAddressableTask(const std::string& fileName, bool ifCache,
                                                bool ifLoop) {
    StartCoroutine(PlayFromAddressable(fileName, ifCache, ifLoop, Target::Effect));
}

void AudioHelper::PlayBgmFromAddressableTask(const std::string& fileName, bool ifCache,
                                             bool ifLoop) {
    StartCoroutine(PlayFromAddressable(fileName, ifCache, ifLoop, Target::Bgm));
}

void AudioHelper::PlayFromAddressableAsync(const std::string& fileName, bool ifCache, bool ifLoop,
                                           Target target, bool replace) {
    const bool allowed = target == Target::Effect ? MayPlayEffect(fileName) : MayPlayBgm(fileName);
    if (!allowed) return;
    if (ClipPtr cached = Cached(fileName)) {
        PlayOn(target, cached, ifLoop);
        return;
    }
    // The load may complete after the helper is destroyed, so the callback tests a reference
    // instead of using a bare this pointer. fileName is copied because the parameter may not
    // outlive the call.
    auto self = SelfRef<AudioHelper>();
    auto handle = platform::Addressables::LoadAssetAsync<platform::AudioClip>(fileName);
    handle.Completed([self, fileName, ifCache, ifLoop, target, replace](const auto& done) {
        if (auto* helper = self.get();
            helper && done.Status() == platform::AsyncOperationStatus::Succeeded && done.Result()) {
            if (ifCache) {
                // This matters when two loads of one address overlap, both having missed the
                // cache: with replace the clip that finishes second stays cached, without it the
                // first one does. Each completion plays its own clip either way.
                if (replace)
                    helper->CacheReplace(fileName, done.Result());
                else
                    helper->CacheAdd(fileName, done.Result());
            }
            helper->PlayOn(target, done.Result(), ifLoop);
        }
        platform::Addressables::Release(done);
    });
}

void AudioHelper::PlayEffectFromAddressableAsync(const std::string& fileName, bool ifCache,
                                                 bool ifLoop) {
    PlayFromAddressableAsync(fileName, ifCache, ifLoop, Target::Effect, true);
}

void AudioHelper::PlayBgmFromAddressableAsync(const std::string& fileName, bool ifCache,
                                              bool ifLoop) {
    PlayFromAddressableAsync(fileName, ifCache, ifLoop, Target::Bgm, false);
}

void AudioHelper::PlayBgmFromAddressableAsync_Extra1(const std::string& fileName, bool ifCache,
                                                     bool ifLoop) {
    PlayFromAddressableAsync(fileName, ifCache, ifLoop, Target::BgmExtra, false);
}

// clipTmp must be set even when a cached clip will be played instead. fileName is only the cache
// key; StopEffectAudioByName matches the clip's own name.
AudioHelper::SourceRef AudioHelper::PlayEffectForAudioClip(const std::string& fileName,
                                                           const ClipPtr& clipTmp, bool ifCache,
                                                           bool ifLoop) {
    if (!MayPlayEffect(fileName) || !clipTmp) return {};
    ClipPtr clip = Cached(fileName);
    if (!clip) {
        clip = clipTmp;
        if (ifCache) CacheReplace(fileName, clip);
    }
    return StartEffect(clip, ifLoop);
}

// Uses the bare name as key, the same form as the addressable plays, so a clip stored here under
// an address is played by them without a load.
void AudioHelper::CacheAudioClip(const std::string& fileName, const ClipPtr& clip) {
    if (!fileName.empty() && clip) CacheReplace(fileName, clip);
}

void AudioHelper::PauseBgm() {
    if (auto* c = _bgAudio.get()) c->Pause();
}
void AudioHelper::ResumeBgm() {
    if (auto* c = _bgAudio.get()) c->UnPause();
}
void AudioHelper::StopBgm() {
    if (auto* c = _bgAudio.get()) c->Stop();
}
void AudioHelper::PauseBgm_Extra1() {
    if (auto* c = _bgAudioExtra_1.get()) c->Pause();
}
void AudioHelper::ResumeBgm_Extra1() {
    if (auto* c = _bgAudioExtra_1.get()) c->UnPause();
}
void AudioHelper::StopBgm_Extra() {
    if (auto* c = _bgAudioExtra_1.get()) c->Stop();
}

void AudioHelper::PauseEff() {
    for (auto it = _effectAudio.rbegin(); it != _effectAudio.rend(); ++it)
        if (auto* s = it->get()) s->Pause();
}

void AudioHelper::ResumeEff() {
    for (auto it = _effectAudio.rbegin(); it != _effectAudio.rend(); ++it)
        if (auto* s = it->get()) s->UnPause();
}

void AudioHelper::DestroySource(const SourceRef& source) {
    platform::Destroy(platform::Ref<platform::Component>(source));
}

// Erases from the list before destroying, so no later walk over _effectAudio meets this source.
// All entries pointing to it go, and a source that is not listed is still destroyed.
void AudioHelper::StopEffectAudio(const SourceRef& tmp) {
    if (!tmp) return;
    std::erase_if(_effectAudio, [&](const SourceRef& s) { return s.get() == tmp.get(); });
    DestroySource(tmp);
}

void AudioHelper::StopEffectAudioByName(const std::string& name) {
    if (name.empty()) return;
    // Matches are collected first, because StopEffectAudio erases from _effectAudio and would
    // invalidate the loop walking it. A source listed twice is collected once, so it is destroyed
    // once.
    std::vector<SourceRef> named;
    for (const auto& s : _effectAudio) {
        auto* source = s.get();
        if (!source || !source->clip || source->clip->name() != name) continue;
        if (std::none_of(named.begin(), named.end(),
                         [&](const SourceRef& n) { return n.get() == source; }))
            named.push_back(s);
    }
    for (const auto& s : named) StopEffectAudio(s);
}

// Music is paused and can go on later, but effects are destroyed, so ReusmeAll brings back the two
// channels and no effect. Clearing the list keeps destroyed sources out of it.
void AudioHelper::PauseAll() {
    PauseBgm();
    CanPlayAudio = false;
    for (const auto& s : _effectAudio) DestroySource(s);
    _effectAudio.clear();
    PauseBgm_Extra1();
}

void AudioHelper::ReusmeAll() {
    ResumeBgm();
    CanPlayAudio = true;
    ResumeBgm_Extra1();
}

void AudioHelper::SetBgmVolume(float v) {
    BgVolume = v;
    if (auto* c = _bgAudio.get()) c->volume = v;
}

void AudioHelper::SetEffectVolume(float v) {
    EffectVolume = v;
    for (const auto& s : _effectAudio)
        if (auto* source = s.get()) source->volume = v;
}

void AudioHelper::SetBgmVolumeByTime(float v, float /*t*/) { BgVolume = v; }

// Fades from the source's current volume, so one at 0.8 with v 0.2 goes down from 0.8. BgVolume
// and EffectVolume stay as they are. The source is looked up at each step, since it can be
// destroyed during the fade.
void AudioHelper::FadeVolume(const SourceRef& source, float v, float t) {
    auto* s = source.get();
    if (!s) return;
    platform::tween::Tween::ValueTo(gameObject(), s->volume, v, t, [source](float value) {
        if (auto* live = source.get()) live->volume = value;
    });
}

void AudioHelper::DoBgmVolumeByTime(float v, float t) { FadeVolume(_bgAudio, v, t); }

void AudioHelper::DoBgmExtra1VolumeByTime(float v, float t) { FadeVolume(_bgAudioExtra_1, v, t); }

void AudioHelper::DoEffectVolumeByTime(const std::string& name, float v, float t) {
    if (name.empty()) return;
    // Remembers the sources already handled, so one listed twice does not get two fades at once.
    std::vector<platform::AudioSource*> done;
    for (const auto& s : _effectAudio) {
        auto* source = s.get();
        if (!source || !source->clip || source->clip->name() != name) continue;
        if (std::find(done.begin(), done.end(), source) != done.end()) continue;
        done.push_back(source);
        FadeVolume(s, v, t);
    }
}

void AudioHelper::Update() {
    // Walks from the back because erasing shifts later entries down. With three sources and the
    // middle one finished, index 2 is checked, index 1 is erased, the old index 2 moves to 1, and
    // the walk goes on at 0, so none is skipped.
    for (size_t i = _effectAudio.size(); i-- > 0;) {
        auto* source = _effectAudio[i].get();
        if (source && (source->isPlaying() || source->isPaused())) continue;
        DestroySource(_effectAudio[i]);
        _effectAudio.erase(_effectAudio.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace QXGameFrameworkHelper::Tool
