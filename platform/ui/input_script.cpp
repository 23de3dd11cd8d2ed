#include "platform/ui/input_script.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"

namespace platform::ui {

std::vector<InputScript::Line> InputScript::Parse(
    const std::string& text, const std::function<void(const std::string&)>& report) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        auto first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        std::istringstream fields(raw);
        Line line;
        if (!(fields >> line.frame >> line.kind >> line.path) || line.frame < 0) {
            if (report) report("input line " + std::to_string(number) + " skipped: " + raw);
            continue;
        }
        float dx = 0, dy = 0;
        if (fields >> dx) fields >> dy;
        line.delta = {dx, dy};
        lines.push_back(std::move(line));
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.frame < b.frame; });
    return lines;
}

bool InputScript::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Report("input script " + file.string() + " cannot be read");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    lines_ = Parse(text.str(), report_);
    next_ = 0;
    return true;
}

void InputScript::Update() {
    const long long frame = Time::frameCount();
    while (next_ < lines_.size() && lines_[next_].frame <= frame) Deliver(lines_[next_++]);
}

bool InputScript::Dispatch(const Ref<SceneObject>& target, const std::string& k,
                           PointerEventData& pointer) {
    if (k == "enter") {
        ExecuteEvents::Execute(target, pointer, &IPointerEnterHandler::OnPointerEnter);
    } else if (k == "exit") {
        ExecuteEvents::Execute(target, pointer, &IPointerExitHandler::OnPointerExit);
    } else if (k == "down") {
        pointer.pointerPress = target;
        ExecuteEvents::Execute(target, pointer, &IPointerDownHandler::OnPointerDown);
    } else if (k == "up") {
        ExecuteEvents::Execute(target, pointer, &IPointerUpHandler::OnPointerUp);
    } else if (k == "click") {
        ExecuteEvents::Execute(target, pointer, &IPointerClickHandler::OnPointerClick);
    } else if (k == "begindrag") {
        pointer.pointerDrag = target;
        pointer.dragging = true;
        ExecuteEvents::Execute(target, pointer, &IBeginDragHandler::OnBeginDrag);
    } else if (k == "drag") {
        ExecuteEvents::Execute(target, pointer, &IDragHandler::OnDrag);
    } else if (k == "enddrag") {
        pointer.dragging = false;
        ExecuteEvents::Execute(target, pointer, &IEndDragHandler::OnEndDrag);
    } else if (k == "select" || k == "deselect") {
        EventSystem* es = EventSystem::current();
        if (!es) {
            auto holder = SceneObject::Create("EventSystem");
            es = holder->AddComponent<EventSystem>().get();
        }
        es->SetSelectedGameObject(k == "select" ? target : Ref<SceneObject>(), &pointer);
    } else if (k == "cancel") {
        ExecuteEvents::Execute(target, static_cast<BaseEventData&>(pointer),
                               &ICancelHandler::OnCancel);
    } else {
        return false;
    }
    return true;
}

void InputScript::Deliver(const Line& line) {
    auto target = FindObject(line.path);
    const std::string what = "frame " + std::to_string(Time::frameCount()) + " " + line.kind +
                             " " + line.path;
    if (!target) {
        Report(what + ": no such object");
        return;
    }
    pointer_.delta = line.delta;
    const bool known = Dispatch(target, line.kind, pointer_);
    Report(known ? what : what + ": unknown kind");
}

}  // namespace platform::ui
