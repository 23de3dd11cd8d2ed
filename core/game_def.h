#pragma once
// GameDef: the screen-definition component singleton. When created it
// classifies the device's screen by its aspect ratio (ScreenType), applies
// the portrait design resolution 1125 x 2436 to the canvas scaler of the
// scene object "UIRoot", and computes the sizes UI code reads: the canvas
// size in reference units, the visible width and the screen scale. On
// request it switches the layout between portrait and landscape. Its values
// stay as computed until the game calls SetResolution,
// ChangeScreenOrientation or CheckScreenType; later changes of the screen are
// not followed by themselves.
//
// Ratios and sizes are single precision, as the layout code reads them.
//
// Threading: the instance operations touch scene objects, the screen and the
// canvas scaler and run on the main thread only. DebugLog keeps no state and
// may be called from any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/mono_singleton.h"
#include "platform/engine/ref.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/vector.h"

namespace QXGameFrameworkHelper::Core {

class GameDef : public QXGameFramework::Core::MonoSingleton<GameDef> {
  public:
    enum class ScreenType : std::uint8_t {
        Normal = 0,      // neither of the others
        FullScreen = 1,  // tall: height / width (portrait terms) at least 1.9
        PAD = 2,         // wide: width / height (portrait terms) at least 0.65
    };
    static const char* ScreenTypeName(ScreenType type);

    ScreenType DeviceScreen = ScreenType::Normal;
    platform::ui::Vector2 ResolutionScreen{};
    float VisibleWidth = 0;
    float ScreenScale = 0;
    // Set whenever CheckScreenType finds a tall ratio; nothing sets it back.
    bool IsFullScreen = false;
    // GameDef's log switch: always on.
    static constexpr bool ShowLog = true;
    platform::ui::Vector2 ScreenSize{};
    platform::ui::Vector2 CanvasSize{};
    int GameOrientation = 0;
    int defScreenW = 0;
    int defScreenH = 0;

    // Classifies the screen, records its size and applies the portrait
    // design resolution with match 1. Without "UIRoot" nothing is set; with
    // it but without a canvas scaler everything but CanvasSize is set.
    void Init() override;
    // Applies the reference resolution rs and recomputes the sizes;
    // VisibleWidth and ScreenScale always fit the height.
    void SetResolution(int orientation, platform::ui::Vector2 rs, float matchWidthOrHeight);
    // Sets DeviceScreen (and IsFullScreen for a tall screen); a ratio below
    // both thresholds changes nothing.
    void CheckScreenType();
    // Switches the layout to orientation, from the sizes recorded at Init;
    // turns the device's screen too when ifSetSysOrientation is true.
    void ChangeScreenOrientation(int orientation, bool ifSetSysOrientation);
    bool IsScreenPortrait() const;

    // Writes at information level "yyyy-MM-dd HH:mm:ss " + tag + " : " + str
    // (local time), always. An absent tag or text is an empty view.
    static void DebugLog(std::string_view tag, std::string_view str);

  private:
    static constexpr std::string_view logTag = "GameDef";
    platform::Ref<platform::ui::CanvasScaler> scaler;
    platform::ui::Vector2 defResolutionScreen{1125, 2436};
    bool IsPortrait = true;
};

}  // namespace QXGameFrameworkHelper::Core
