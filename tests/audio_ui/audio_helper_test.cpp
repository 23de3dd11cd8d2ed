/*
 * Drives the shared audio helper against two small archives written to disk and, in the last
 * tests, against a catalog of addressable clips. Effects are judged by the list of effect sources,
 * music by the clip, volume and play state of its two channels, and caching by looking clips up
 * under their keys. Coroutine plays are either started on the runner and advanced with Tick, or
 * shared and stepped by hand with MoveNext where the exact frame matters. The addressable fixture
 * derives from the archive one, so its tests start with the same open bundle and the same helper.
 */
#include "audio_ui/audio_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/asset_manager.h"
#include "assets_fixture.h"
#include "platform/addressables/addressables.h"
#include "platform/archives/audio_clip.h"
#include "platform/audio/audio_source.h"

namespace {

using QXGameFrameworkHelper::AssetHelper::AssetManager;
using QXGameFrameworkHelper::AssetHelper::PlayMode;
using QXGameFrameworkHelper::Tool::AudioHelper;
using qxassets::Entry;

// 44100 samples a second: "click" lasts 0.1 s, "theme" 2 s.
std::shared_ptr<platform::AudioClip> Clip(const std::string& name, long long samples = 4410) {
    // The length is samples / 44100, so the 441000 that some tests pass gives a 10 s clip, long
    // enough to outlast every wait in them.
    return std::make_shared<platform::AudioClip>(name, 44100, 1, samples, "");
}

// sound/fx.ab, opened as a group, and sound/solo.ab, left for a loader the
// test holds, each hold the clips "click" (0.1 s) and "theme" (2 s).
class AudioHelperTest : public qxassets::AssetsTest {
  protected:
    // The order matters: the archives and the manifest have to be on disk, and the play mode
    // chosen, before the bundle is requested. Failures use EXPECT because the fatal ASSERT macros
    // cannot be used in a constructor.
    AudioHelperTest() {
        platform::ArchiveWriter fx("sound/fx.ab");
        fx.AddAudio("click", 44100, 1, 4410);
        fx.AddAudio("theme", 44100, 2, 88200);
        WriteArchive("sound/fx.ab", fx);
        platform::ArchiveWriter solo("sound/solo.ab");
        solo.AddAudio("click", 44100, 1, 4410);
        solo.AddAudio("theme", 44100, 2, 88200);
        WriteArchive("sound/solo.ab", solo);
        WriteManifest({Entry("sound/fx.ab"), Entry("sound/solo.ab")});
        AssetManager::CurPlayMode = PlayMode::UseExistingBuild;
        bool loaded = false;
        // The callback writes to a local by reference, which is sound only because the wait below
        // ends inside this constructor. The |= keeps a match once it has been seen, whatever name
        // a further call brings.
        AssetManager::LoadAssetBundle("sound", "fx",
                                      [&](const std::string& n) { loaded |= n == "sound/fx.ab"; });
        EXPECT_TRUE(TickUntil([&] { return loaded; }, 400));
        audio = AudioHelper::GetInstance();
    }
    // Counts sources whether or not they are playing: a paused effect and one without a clip are
    // both included.
    size_t Effects() const { return audio->EffectSources().size(); }
    // Borrowed from the helper's own instance; the fixture never deletes it.
    AudioHelper* audio = nullptr;
};

}  // namespace

TEST_F(AudioHelperTest, InitMakesTheListenerAndTwoLoopingChannels) {
    auto object = audio->gameObject();
    EXPECT_TRUE(object->GetComponent<platform::AudioListener>());
    // No effect has been started yet, so the two sources found here are the two music channels.
    EXPECT_EQ(object->GetComponents<platform::AudioSource>().size(), 2u);
    EXPECT_TRUE(audio->BgmSource()->loop);
    EXPECT_EQ(audio->BgmExtraSource()->volume, 1.0f);
    EXPECT_EQ(audio->BgVolume, 1.0f);
    EXPECT_EQ(audio->EffectVolume, 1.0f);
}

// Each row closes one gate and leaves the others open, so a refusal can be traced to a single
// cause. The last row opens every gate and relies on the empty name alone.
TEST_F(AudioHelperTest, RefusedPlaysDoNothing) {
    struct Row {
        const char* name;
        bool all, effects, music;
        std::string clip;
    };
    const std::vector<Row> rows = {
        {"effects off", true, false, true, "click"},
        {"master off", false, true, true, "click"},
        {"empty name", true, true, true, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        audio->CanPlayAudio = r.all;
        audio->CanPlayEffectAudio = r.effects;
        audio->CanPlayBgm = r.music;
        // Both ways of starting an effect must refuse: the one that looks the clip up in a bundle
        // and the one that is handed a clip.
        EXPECT_FALSE(audio->PlayEffect("sound", "fx", r.clip, ".ogg", true, false));
        EXPECT_FALSE(audio->PlayEffectForAudioClip(r.clip, Clip("x"), true, false));
        EXPECT_EQ(Effects(), 0u);
    }
    audio->CanPlayAudio = audio->CanPlayEffectAudio = true;
    // Only the music gate is closed now. Three frames are more than an uncached play needs to set
    // its clip, so a channel that is still empty means the play was refused and not merely late.
    audio->CanPlayBgm = false;
    Runner().StartCoroutine(audio->PlayBgm("sound", "fx", "theme", ".ogg", true, true));
    Tick(3);
    EXPECT_FALSE(audio->BgmSource()->clip);
    // The effect gates are open here and nothing is cached under "given", so it is the null clip
    // that gets refused.
    EXPECT_FALSE(audio->PlayEffectForAudioClip("given", nullptr, true, false));
}

TEST_F(AudioHelperTest, ArchiveEffectsAreCachedByFileBundleAndClipName) {
    auto first = audio->PlayEffect("sound", "fx", "click", ".ogg", true, false);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->clip);
    EXPECT_EQ(first->clip->name(), "click");
    EXPECT_TRUE(first->isPlaying());
    // The key is the three names joined without a separator, "sound" + "fx" + "click"; the
    // extension is not part of it.
    EXPECT_EQ(audio->CachedClip("soundfxclick"), first->clip);
    // Comparing pointers shows that the second play reuses the cached clip, although it gets a
    // source of its own.
    EXPECT_EQ(audio->PlayEffect("sound", "fx", "click", ".ogg", true, false)->clip, first->clip);

    // The first flag after the extension decides about caching; with false the clip plays but is
    // not kept.
    audio->PlayEffect("sound", "fx", "theme", ".ogg", false, false);
    EXPECT_FALSE(audio->CachedClip("soundfxtheme"));

    // A clip that is not there plays silently, is not cached, and its
    // source is gone after the next frame.
    auto missing = audio->PlayEffect("sound", "fx", "nothing", ".ogg", true, false);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->isPlaying());
    EXPECT_FALSE(audio->CachedClip("soundfxnothing"));
    // Four sources are two clicks, one theme and the silent one. A single frame (1/60 s) removes
    // only the silent one, since the clicks last 0.1 s and the theme 2 s.
    EXPECT_EQ(Effects(), 4u);
    Tick();
    EXPECT_EQ(Effects(), 3u);
}

// Three clips of 0.1 s are put into different states, so that one wait of 0.2 s separates them: a
// plays out, b loops and c is paused. The references turn false once their source is destroyed,
// which is how the test sees the clean-up.
TEST_F(AudioHelperTest, EffectsLiveUntilTheyEndButPausedOnesStay) {
    auto shortOne = audio->PlayEffectForAudioClip("a", Clip("a"), false, false);
    auto looping = audio->PlayEffectForAudioClip("b", Clip("b"), false, true);
    auto paused = audio->PlayEffectForAudioClip("c", Clip("c"), false, false);
    audio->PauseEff();
    paused->UnPause();  // only c runs on (paused again below)
    looping->UnPause();
    shortOne->UnPause();
    paused->Pause();
    Tick(12);  // 0.2 s: the short clip ended, then its source went
    EXPECT_FALSE(shortOne);
    EXPECT_TRUE(looping);
    EXPECT_TRUE(looping->isPlaying());
    // c has outlived twice its clip's length because it is paused. The check is fatal since c is
    // dereferenced below.
    ASSERT_TRUE(paused);
    EXPECT_EQ(Effects(), 2u);
    audio->ResumeEff();
    EXPECT_TRUE(paused->isPlaying());
    // Once resumed, c has at most 0.1 s left to play, so 12 more frames are enough to end it and
    // remove its source, leaving only the looping b.
    Tick(12);
    EXPECT_FALSE(paused);
    EXPECT_EQ(Effects(), 1u);
}

TEST_F(AudioHelperTest, GivenClipLosesToACachedOneOfTheSameName) {
    auto cached = Clip("cached");
    audio->CacheAudioClip("name", cached);
    // The lookup goes by the name passed in, not by the clip's own name: "name" finds the clip
    // called "cached", and the clip given here is ignored.
    auto played = audio->PlayEffectForAudioClip("name", Clip("other"), true, false);
    EXPECT_EQ(played->clip, cached);
    auto fresh = Clip("fresh");
    // Nothing is stored under "new" yet, so the given clip is played and, with caching on, stored
    // under that name.
    audio->PlayEffectForAudioClip("new", fresh, true, false);
    EXPECT_EQ(audio->CachedClip("new"), fresh);
    // An empty key and a null clip are both dropped without an entry, so a later lookup cannot
    // find either.
    audio->CacheAudioClip("", fresh);
    audio->CacheAudioClip("none", nullptr);
    EXPECT_FALSE(audio->CachedClip(""));
    EXPECT_FALSE(audio->CachedClip("none"));
}

TEST_F(AudioHelperTest, MusicLoadsOnAFrameThenPlaysAndEndsAFrameLater) {
    // Stepped by hand and not started on the runner, so each MoveNext shows what one frame does.
    // An uncached play takes three: load, play, finish.
    auto routine = platform::Routine::Share(audio->PlayBgm("sound", "fx", "theme", ".ogg", true, true));
    EXPECT_TRUE(routine->MoveNext());  // loaded, waiting a frame
    EXPECT_FALSE(audio->BgmSource()->clip);
    EXPECT_TRUE(routine->MoveNext());
    ASSERT_TRUE(audio->BgmSource()->clip);
    EXPECT_EQ(audio->BgmSource()->clip->name(), "theme");
    EXPECT_TRUE(audio->BgmSource()->isPlaying());
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_TRUE(audio->CachedClip("soundfxtheme"));

    // Cached: plays in the first step.
    audio->StopBgm();
    // The music was stopped just before, so isPlaying below can only come from this play. The last
    // argument is now false, which shows that each play sets the channel's loop flag anew.
    auto again = platform::Routine::Share(audio->PlayBgm("sound", "fx", "theme", ".ogg", true, false));
    EXPECT_TRUE(again->MoveNext());
    EXPECT_TRUE(audio->BgmSource()->isPlaying());
    EXPECT_FALSE(audio->BgmSource()->loop);
    EXPECT_FALSE(again->MoveNext());
    EXPECT_FALSE(audio->BgmExtraSource()->clip);  // the second channel is untouched
}

TEST_F(AudioHelperTest, LoaderFamiliesKeyByTheLoadersPath) {
    // This loader belongs to the test and not to the bundle group opened by the fixture, so the
    // test has to dispose of it at the end.
    auto loader = AssetManager::LoadSingleABLoader("sound/solo.ab", nullptr, false);
    ASSERT_TRUE(loader->IsOpen());
    auto source = audio->PlayEffectFromSingleABLoader(loader, "click", "", true, false);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->clip->name(), "click");
    // The key starts with the loader's download path in place of the file and bundle names, so the
    // same clip name from another archive gets another key.
    EXPECT_TRUE(audio->CachedClip(loader->GetDownLoadPath() + "click"));
    auto bgm = platform::Routine::Share(
        audio->PlayBgmFromSingleABLoader(loader, "theme", "", false, true));
    // The loader is already open, so there is no frame of waiting: the first step sets the clip
    // even though "theme" is not cached, and the second ends the routine.
    EXPECT_TRUE(bgm->MoveNext());
    EXPECT_EQ(audio->BgmSource()->clip->name(), "theme");
    EXPECT_FALSE(bgm->MoveNext());
    // A null loader is refused without a source, even though a clip named "click" is cached from
    // the loader above.
    EXPECT_FALSE(audio->PlayEffectFromSingleABLoader(nullptr, "click", "", true, false));
    loader->Dispose();
}

TEST_F(AudioHelperTest, VolumesAndTheirFades) {
    // Ten seconds and looping, so the source is still there after the 45 frames of fading below.
    auto effect = audio->PlayEffectForAudioClip("e", Clip("e", 441000), false, true);
    // Touches the first music channel only; the extra channel keeps its own volume.
    audio->SetBgmVolume(0.5f);
    EXPECT_EQ(audio->BgmSource()->volume, 0.5f);
    EXPECT_EQ(audio->BgmExtraSource()->volume, 1.0f);
    audio->SetEffectVolume(0.3f);
    EXPECT_EQ(effect->volume, 0.3f);
    // The effect volume is remembered as well as applied to running sources: an effect started
    // afterwards begins at 0.3.
    EXPECT_EQ(audio->PlayEffectForAudioClip("f", Clip("f"), false, false)->volume, 0.3f);
    // The stored volume changes at once, while the channel itself still has its old 0.5 straight
    // after the call.
    audio->SetBgmVolumeByTime(0.1f, 5);
    EXPECT_EQ(audio->BgVolume, 0.1f);
    EXPECT_EQ(audio->BgmSource()->volume, 0.5f);

    audio->DoBgmVolumeByTime(0, 0.5f);
    audio->DoBgmExtra1VolumeByTime(0.25f, 0.5f);
    audio->DoEffectVolumeByTime("e", 1, 0.5f);
    // The fades last 0.5 s, which is 30 frames. After 15 the music must be strictly between 0.5
    // and 0; after 45 in all every fade has ended, exactly on its target.
    Tick(15);
    EXPECT_GT(audio->BgmSource()->volume, 0.0f);
    EXPECT_LT(audio->BgmSource()->volume, 0.5f);
    Tick(30);
    EXPECT_EQ(audio->BgmSource()->volume, 0.0f);
    EXPECT_EQ(audio->BgmExtraSource()->volume, 0.25f);
    EXPECT_EQ(effect->volume, 1.0f);
}

// Music and effects are treated differently: music is paused and carries on, while effects are
// destroyed, even looping ones.
TEST_F(AudioHelperTest, PauseAllRefusesPlaysUntilResumed) {
    audio->PlayEffectForAudioClip("a", Clip("a", 441000), false, true);
    Runner().StartCoroutine(audio->PlayBgm("sound", "fx", "theme", "", false, true));
    // The first frames cover the load, so there is music playing for PauseAll to pause.
    Tick(2);
    audio->PauseAll();
    EXPECT_EQ(Effects(), 0u);
    EXPECT_FALSE(audio->BgmSource()->isPlaying());
    EXPECT_FALSE(audio->PlayEffectForAudioClip("b", Clip("b"), false, false));
    audio->ReusmeAll();
    EXPECT_TRUE(audio->BgmSource()->isPlaying());
    EXPECT_EQ(Effects(), 0u);  // destroyed effects do not come back
    EXPECT_TRUE(audio->PlayEffectForAudioClip("b", Clip("b"), false, false));
}

TEST_F(AudioHelperTest, StoppingByNameDestroysOnlyThatClipsSources) {
    // The play names x, y and z differ from the clip names on purpose: stopping goes by the clip's
    // name, so one call ends both "boom" sources.
    auto one = audio->PlayEffectForAudioClip("x", Clip("boom", 441000), false, true);
    auto two = audio->PlayEffectForAudioClip("y", Clip("boom", 441000), false, true);
    auto other = audio->PlayEffectForAudioClip("z", Clip("hiss", 441000), false, true);
    audio->StopEffectAudioByName("boom");
    // An empty name matches nothing, so "hiss" has to survive it.
    audio->StopEffectAudioByName("");
    Tick();
    EXPECT_FALSE(one);
    EXPECT_FALSE(two);
    EXPECT_TRUE(other);
    EXPECT_EQ(Effects(), 1u);
    audio->StopEffectAudio(other);
    // An empty reference is accepted and changes nothing.
    audio->StopEffectAudio({});
    Tick();
    EXPECT_EQ(Effects(), 0u);
}

namespace {

// Clips by address: "sfx/boom" (0.1 s) and "music/theme" (2 s), each load
// taking two frames; "sfx/none" is not in the catalog.
class AudioHelperAddressableTest : public AudioHelperTest {
  protected:
    // The base constructor has already run, so the bundle is open. Reset comes first so that
    // entries from an earlier test cannot mix with this catalog.
    AudioHelperAddressableTest() {
        platform::Addressables::Reset();
        platform::Addressables::LoadCatalog(R"({"entries": [
            {"address": "sfx/boom", "type": "audio", "frames": 2,
             "audio": {"frequency": 44100, "channels": 1, "samples": 4410}},
            {"address": "music/theme", "type": "audio", "frames": 2,
             "audio": {"frequency": 44100, "channels": 2, "samples": 88200}}]})");
    }
    // The catalog and its handles are static, so they are cleared here and do not reach the next
    // test.
    ~AudioHelperAddressableTest() override { platform::Addressables::Reset(); }
};

}  // namespace

TEST_F(AudioHelperAddressableTest, RoutinesPlayOnceLoadedAndReleaseTheirHandles) {
    Runner().StartCoroutine(audio->PlayEffectFromAddressable("sfx/boom", true, false));
    // Starting the coroutine runs its first step at once: the load already holds a handle, but no
    // source exists until it completes.
    EXPECT_EQ(Effects(), 0u);
    EXPECT_EQ(platform::Addressables::LiveHandleCount(), 1);
    // Four frames cover the two of loading and still fall short of the clip's 0.1 s (six frames),
    // so its source is there to be counted.
    Tick(4);
    ASSERT_EQ(Effects(), 1u);
    EXPECT_EQ(audio->EffectSources()[0]->clip->name(), "boom");
    EXPECT_TRUE(audio->CachedClip("sfx/boom"));
    EXPECT_EQ(platform::Addressables::LiveHandleCount(), 0);

    // Cached: plays in the first step, no load.
    Runner().StartCoroutine(audio->PlayEffectFromAddressable("sfx/boom", true, false));
    // No frame has passed since the last count, so the first source is still present and the
    // cached play adds the second.
    EXPECT_EQ(Effects(), 2u);
    EXPECT_EQ(platform::Addressables::LiveHandleCount(), 0);

    audio->PlayBgmFromAddressableTask("music/theme", false, true);
    Tick(4);
    ASSERT_TRUE(audio->BgmSource()->clip);
    EXPECT_EQ(audio->BgmSource()->clip->name(), "theme");
    EXPECT_FALSE(audio->CachedClip("music/theme"));

    // A failed load has to give its handle back too, or the live count below would stay at one.
    Runner().StartCoroutine(audio->PlayEffectFromAddressable("sfx/none", true, false));
    Tick(4);
    EXPECT_FALSE(audio->CachedClip("sfx/none"));
    EXPECT_EQ(platform::Addressables::LiveHandleCount(), 0);
}

TEST_F(AudioHelperAddressableTest, CompletionFormsPlayOnTheirChannel) {
    // Three loads overlap here, and each has to end on its own channel or, for the unknown
    // address, with nothing cached. The first channel staying empty shows that the Extra1 form
    // does not touch it.
    audio->PlayBgmFromAddressableAsync_Extra1("music/theme", true, true);
    audio->PlayEffectFromAddressableAsync("sfx/boom", true, false);
    audio->PlayEffectFromAddressableAsync("sfx/none", true, false);
    Tick(4);
    ASSERT_TRUE(audio->BgmExtraSource()->clip);
    EXPECT_EQ(audio->BgmExtraSource()->clip->name(), "theme");
    EXPECT_FALSE(audio->BgmSource()->clip);
    EXPECT_TRUE(audio->CachedClip("music/theme"));
    EXPECT_TRUE(audio->CachedClip("sfx/boom"));
    EXPECT_FALSE(audio->CachedClip("sfx/none"));
    EXPECT_EQ(platform::Addressables::LiveHandleCount(), 0);

    // The theme is cached by now, so the closed gate refuses a clip that is ready to play.
    audio->CanPlayBgm = false;
    audio->PlayBgmFromAddressableAsync("music/theme", true, true);
    EXPECT_FALSE(audio->BgmSource()->clip);
}
