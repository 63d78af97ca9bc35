/*
 * Produces the expected picture of the information box by starting its own X server, running the
 * reference program there with the text, and waiting for the window captioned "message". It then
 * captures the window until two captures in a row match and are not one colour. After that it
 * presses Enter and waits for the program to exit, whether or not a steady picture came. Any
 * failure is reported through failure.
 */
#include "tests/e2e/message_box.h"

#include "support/child_process.h"
#include "support/wait_limits.h"
#include "support/waiting.h"

namespace {

// A window not drawn yet is one colour all over.
bool uniform(const Image& image)
{
    // Each byte is compared with the same channel of the first pixel: byte 7 (pixel 2, channel 1)
    // is compared with byte 1. An empty or one-pixel image counts as uniform.
    for (std::size_t i = 3; i < image.rgb.size(); ++i) {
        if (image.rgb[i] != image.rgb[i % 3]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<Image> referenceBox(const std::string& utf8, std::string& failure)
{
    XServer x;
    if (!x.ready()) {
        failure = "the reference box's X server did not start";
        return std::nullopt;
    }
    Launch launch;
    launch.arguments = {REFERENCE_BOX_PATH, utf8};
    launch.environment = {{"DISPLAY", x.name()}};
    ChildProcess program(launch);
    const std::optional<WindowId> box = x.waitForWindow("message", WINDOW_WAIT_SECONDS);
    if (!box) {
        failure = "the reference box: " + x.waitFailure();
        return std::nullopt;
    }
    // Drawn once two looks in a row show the same.
    std::optional<Image> shown;
    const bool steady = eventually(
        [&] {
            std::optional<Image> now = x.capture(*box);
            // The first look never counts, because shown is still empty. A blank window also
            // repeats, so uniform pictures are excluded.
            const bool same = now && shown && *now == *shown && !uniform(*now);
            shown = std::move(now);
            return same;
        },
        SCREEN_WAIT_SECONDS, 0.1);
    if (!steady) {
        const char* last = !shown ? "no picture" : uniform(*shown) ? "one colour" : "a drawn picture";
        failure = "the reference box: " +
                  waitedFor("two looks in a row to show the same drawn picture", SCREEN_WAIT_SECONDS) +
                  "; the last look showed " + last;
    }
    dismissBox(x, *box);
    program.waitForExit(EXIT_WAIT_SECONDS);
    // When steady, shown holds the last capture, which equals the one before it.
    return steady ? shown : std::nullopt;
}

bool dismissBox(XServer& x, WindowId box)
{
    return x.xdotool({"windowfocus", std::to_string(box)}) && x.xdotool({"key", "Return"});
}
