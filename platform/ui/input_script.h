#pragma once
// InputScript: feeds pointer events from a script, so the desktop player can
// click buttons and drag lists without a touch screen. One event a line:
//
//   <frame> <kind> <object path> [dx dy]
//
// kind is one of enter, exit, down, up, click, begindrag, drag, enddrag,
// select, deselect, cancel; the path names an active object from a root
// ("HotUpdate/UIRoot/Button"); dx dy is the drag step. Blank lines and lines
// starting with '#' are skipped. At the start of each frame the component
// delivers the lines of that frame number, in file order, through the event
// system (select and deselect through the current EventSystem, made when
// there is none), and describes each to the report function. A line naming
// a missing object or kind is reported and skipped.
//
// Threading: main thread.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/ui/event_system.h"

namespace platform::ui {

class InputScript : public Component {
  public:
    struct Line {
        long long frame = 0;
        std::string kind;
        std::string path;
        Vector2 delta{};
    };

    // Delivers one event of the kinds above to target through the event
    // system, with pointer as its data; false for an unknown kind. Tests
    // press and drag controls with it too.
    static bool Dispatch(const Ref<SceneObject>& target, const std::string& kind,
                         PointerEventData& pointer);

    // Lines of the text; a line that does not parse is reported at once.
    static std::vector<Line> Parse(const std::string& text,
                                   const std::function<void(const std::string&)>& report);

    // Reads the file; false (and a report) when it cannot be read.
    bool Load(const std::filesystem::path& file);
    void SetLines(std::vector<Line> lines) { lines_ = std::move(lines); }
    void SetReport(std::function<void(const std::string&)> report) { report_ = std::move(report); }
    bool Finished() const { return next_ >= lines_.size(); }

  protected:
    void Update() override;

  private:
    void Deliver(const Line& line);
    void Report(const std::string& text) const {
        if (report_) report_(text);
    }

    std::vector<Line> lines_;
    size_t next_ = 0;
    PointerEventData pointer_;
    std::function<void(const std::string&)> report_;
};

}  // namespace platform::ui
