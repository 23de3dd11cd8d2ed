#include "platform/ui/render_sink.h"

#include <utility>

namespace platform::ui {

namespace {
// Defined once in the shell library so that game modules share the sink.
RenderSink& Sink() {
    static RenderSink sink;
    return sink;
}
}  // namespace

void SetRenderSink(RenderSink sink) {
    Sink() = std::move(sink);
}

void Render(std::string_view line) {
    // Copy first: a sink may replace itself while it runs.
    if (RenderSink sink = Sink()) sink(std::string(line));
}

}  // namespace platform::ui
