/*
 * Implements every kit operation as a recording fake: each call is turned into a text line such as
 * "KitDrawImage(320,192,7,1)", appended to fakeKit.calls and counted per operation name, and then
 * answered from fakeKit's fields. A call fails once its per-name count reaches the threshold that
 * fail() set for that name. Handles for tiles, sounds and input lines all come from one counter,
 * nextHandle. Input lines live in a map by handle, and tests drive them with finishLine. Window
 * closing is modelled by the pumpsBeforeClose countdown and by KitAskLine running out of answers.
 */
#include "client/kit/kit_fake/fake_kit.h"

#include <cstring>
#include <sstream>

#include "client/kit/kit.h"

FakeKit fakeKit;

void ResetFakeKit()
{
    // Assigning a fresh FakeKit clears the recorded calls, the call counts, the failure
    // thresholds, the callbacks and the input lines in one step.
    fakeKit = FakeKit{};
}

void FakeKit::finishLine(int handle, const std::string& text)
{
    // operator[] creates the line if the handle is unknown; such a line has maxBytes 0, so
    // KitGetInputLineText would then give an empty text.
    inputLines[handle].text = text;
    inputLines[handle].state = KIT_LINE_FINISHED;
}

std::vector<std::string> FakeKit::callsNamed(const std::string& name) const
{
    std::vector<std::string> found;
    // The '(' keeps one name from matching a longer one: callsNamed("KitDraw") finds no
    // "KitDrawText(...)" lines.
    const std::string prefix = name + "(";
    for (const std::string& call : calls) {
        if (call.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(call);
        }
    }
    return found;
}

namespace {

void appendArgument(std::ostringstream& out, bool& first, const std::string& text)
{
    // Puts a comma before every argument but the first.
    if (!first) {
        out << ',';
    }
    first = false;
    out << text;
}

std::string quoted(const char* text)
{
    // A null pointer is written as the bare word null; other texts go between double quotes with
    // no escaping.
    return text == nullptr ? std::string("null") : '"' + std::string(text) + '"';
}

template <typename... Args>
std::string describe(const char* name, Args... args)
{
    std::ostringstream out;
    out << name << '(';
    // With no arguments the fold is empty and first goes unused; describe("KitStartUp") gives
    // "KitStartUp()".
    [[maybe_unused]] bool first = true;
    (appendArgument(out, first, args), ...);
    out << ')';
    return out.str();
}

std::string number(long long value)
{
    return std::to_string(value);
}

// Records the call and tells whether it is to fail.
bool record(const char* name, const std::string& line)
{
    // The call is recorded even when it is made to fail. Counts are 1-based per name: after
    // fail("KitPresent", 3) the first two KitPresent calls succeed and the third and every later
    // one fail.
    fakeKit.calls.push_back(line);
    const int count = ++fakeKit.callCounts[name];
    const auto failing = fakeKit.failFrom.find(name);
    return failing != fakeKit.failFrom.end() && count >= failing->second;
}

FakeInputLine* findLine(int handle)
{
    const auto found = fakeKit.inputLines.find(handle);
    return found == fakeKit.inputLines.end() ? nullptr : &found->second;
}

}  // namespace

int KitSetAllowSecondInstance(int allow)
{
    return record("KitSetAllowSecondInstance", describe("KitSetAllowSecondInstance", number(allow))) ? -1 : 0;
}

int ChangeWindowMode(int windowed)
{
    return record("ChangeWindowMode", describe("ChangeWindowMode", number(windowed))) ? -1 : 0;
}

int KitSetKeepRunning(int keepRunning)
{
    return record("KitSetKeepRunning", describe("KitSetKeepRunning", number(keepRunning))) ? -1 : 0;
}

int KitStartUp()
{
    return record("KitStartUp", describe("KitStartUp")) ? -1 : 0;
}

int KitSetColourKey(int red, int green, int blue)
{
    return record("KitSetColourKey", describe("KitSetColourKey", number(red), number(green), number(blue))) ? -1
                                                                                                           : 0;
}

int KitLoadTiles(const char* path, int count, int across, int down, int width, int height, int* handles,
                 int reserved)
{
    // The handles pointer is not recorded, and on failure nothing is written to it.
    if (record("KitLoadTiles", describe("KitLoadTiles", quoted(path), number(count), number(across),
                                        number(down), number(width), number(height), number(reserved)))) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        // Handles run on from the shared counter: with nextHandle 1 and count 3 the handles are 1,
        // 2 and 3, and the next handle is 4.
        handles[i] = fakeKit.nextHandle++;
    }
    return 0;
}

int KitLoadSound(const char* path, int maxCopies, int reserved)
{
    if (record("KitLoadSound", describe("KitLoadSound", quoted(path), number(maxCopies), number(reserved)))) {
        return -1;
    }
    return fakeKit.nextHandle++;
}

int KitPumpMessages()
{
    // Recorded first, so even the closing pump appears in calls.
    const bool failing = record("KitPumpMessages", describe("KitPumpMessages"));
    // With pumpsBeforeClose 2 the first two calls return 0 and the third closes the window.
    // windowClosed is never cleared afterwards, so every later pump returns -1.
    if (fakeKit.pumpsBeforeClose <= 0) {
        fakeKit.windowClosed = true;
    } else {
        --fakeKit.pumpsBeforeClose;
    }
    if (fakeKit.onPump) {
        // onPump runs on every call, the failing and closing ones included.
        fakeKit.onPump();
    }
    return failing || fakeKit.windowClosed ? -1 : 0;
}

int KitAskLine(int x, int y, int maxLength, char* out, int escCancels)
{
    const bool failing =
        record("KitAskLine", describe("KitAskLine", number(x), number(y), number(maxLength), number(escCancels)));
    // Failing or running out of answers both act like the user closing the window: zeroing the
    // countdown makes the next KitPumpMessages return -1 too.
    if (failing || fakeKit.askLineAnswers.empty()) {
        fakeKit.windowClosed = true;
        fakeKit.pumpsBeforeClose = 0;
        return -1;
    }
    // The answer is cut to maxLength bytes, so out must hold maxLength + 1 bytes for the
    // terminator.
    const std::string answer = fakeKit.askLineAnswers.front().substr(0, static_cast<std::size_t>(maxLength));
    fakeKit.askLineAnswers.pop_front();
    std::memcpy(out, answer.c_str(), answer.size() + 1);
    return 0;
}

int KitSelectTarget(int screen)
{
    return record("KitSelectTarget", describe("KitSelectTarget", number(screen))) ? -1 : 0;
}

int KitPresent()
{
    const bool failing = record("KitPresent", describe("KitPresent"));
    // onPresent also runs when the call is made to fail.
    if (fakeKit.onPresent) {
        fakeKit.onPresent();
    }
    return failing ? -1 : 0;
}

int KitClearTarget(const KitRect* area)
{
    // A null area is recorded as "KitClearTarget(null)"; otherwise the four edges are recorded in
    // left, top, right, bottom order.
    const std::string line = area == nullptr
                                 ? describe("KitClearTarget", std::string("null"))
                                 : describe("KitClearTarget", number(area->left), number(area->top),
                                            number(area->right), number(area->bottom));
    return record("KitClearTarget", line) ? -1 : 0;
}

int KitDrawImage(int x, int y, int handle, int transparent)
{
    return record("KitDrawImage", describe("KitDrawImage", number(x), number(y), number(handle), number(transparent)))
               ? -1
               : 0;
}

int KitDrawText(int x, int y, const char* text, unsigned colour, unsigned edgeColour)
{
    return record("KitDrawText",
                  describe("KitDrawText", number(x), number(y), quoted(text), number(colour), number(edgeColour)))
               ? -1
               : 0;
}

int KitDrawRect(int x1, int y1, int x2, int y2, unsigned colour, int filled)
{
    return record("KitDrawRect", describe("KitDrawRect", number(x1), number(y1), number(x2), number(y2),
                                          number(colour), number(filled)))
               ? -1
               : 0;
}

unsigned KitMakeColour(int red, int green, int blue)
{
    // The failure result is ignored because a colour cannot fail.
    record("KitMakeColour", describe("KitMakeColour", number(red), number(green), number(blue)));
    // Packs the channels as 0xRRGGBB: (255, 0, 0) gives 16711680, the number that then appears in
    // recorded draw calls.
    return (static_cast<unsigned>(red) << 16) | (static_cast<unsigned>(green) << 8) | static_cast<unsigned>(blue);
}

int KitMousePosition(int* x, int* y)
{
    // On failure x and y are left untouched.
    if (record("KitMousePosition", describe("KitMousePosition"))) {
        return -1;
    }
    *x = fakeKit.mouseX;
    *y = fakeKit.mouseY;
    return 0;
}

int KitReadPad(int input)
{
    // A failing read gives 0, meaning no direction is held, rather than -1.
    return record("KitReadPad", describe("KitReadPad", number(input))) ? 0 : fakeKit.padBits;
}

int KitKeyDown(int key)
{
    // The set holds each key once, so the result is 1 or 0.
    return record("KitKeyDown", describe("KitKeyDown", number(key))) ? 0 : static_cast<int>(fakeKit.keysDown.count(key));
}

int KitPlaySound(int handle, int playType, int fromStart)
{
    return record("KitPlaySound", describe("KitPlaySound", number(handle), number(playType), number(fromStart))) ? -1
                                                                                                               : 0;
}

int KitNewInputLine(int maxBytes, int escCancels, int singleByteOnly, int digitsOnly, int reserved)
{
    if (record("KitNewInputLine", describe("KitNewInputLine", number(maxBytes), number(escCancels),
                                           number(singleByteOnly), number(digitsOnly), number(reserved)))) {
        return -1;
    }
    // Only maxBytes is kept; the other flags are merely recorded. The new line starts in state 0,
    // KIT_LINE_EDITING.
    const int handle = fakeKit.nextHandle++;
    fakeKit.inputLines[handle].maxBytes = maxBytes;
    return handle;
}

int KitActivateInputLine(int handle)
{
    // The lookup happens before recording, so a call with an unknown handle is still recorded and
    // counted before it returns -1.
    FakeInputLine* line = findLine(handle);
    if (record("KitActivateInputLine", describe("KitActivateInputLine", number(handle))) || line == nullptr) {
        return -1;
    }
    // Activation puts the state back to editing, so a test must call finishLine after the line is
    // activated, or the finished state is lost.
    line->state = KIT_LINE_EDITING;
    fakeKit.activeInputLine = handle;
    return 0;
}

int KitInputLineState(int handle)
{
    const FakeInputLine* line = findLine(handle);
    if (record("KitInputLineState", describe("KitInputLineState", number(handle))) || line == nullptr) {
        return -1;
    }
    return line->state;
}

int KitGetInputLineText(char* buffer, int handle)
{
    const FakeInputLine* line = findLine(handle);
    if (record("KitGetInputLineText", describe("KitGetInputLineText", number(handle))) || line == nullptr) {
        return -1;
    }
    // The text is cut to the line's maxBytes on reading, not when it is stored.
    const std::string text = line->text.substr(0, static_cast<std::size_t>(line->maxBytes));
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

int KitSetInputLineText(const char* text, int handle)
{
    FakeInputLine* line = findLine(handle);
    if (record("KitSetInputLineText", describe("KitSetInputLineText", quoted(text), number(handle))) ||
        line == nullptr) {
        return -1;
    }
    // The text is stored uncut; KitGetInputLineText applies the limit.
    line->text = text;
    return 0;
}

int KitDrawInputLine(int x, int y, int handle)
{
    return record("KitDrawInputLine", describe("KitDrawInputLine", number(x), number(y), number(handle))) ||
                   findLine(handle) == nullptr
               ? -1
               : 0;
}

int KitDrawInputMode(int x, int y)
{
    return record("KitDrawInputMode", describe("KitDrawInputMode", number(x), number(y))) ? -1 : 0;
}

int MessageBoxA(void* owner, const char* text, const char* caption, unsigned style)
{
    // The owner is recorded only as null or owner. Whatever the failure setting, the box is logged
    // and the result is 1 (OK).
    record("MessageBoxA", describe("MessageBoxA", owner == nullptr ? std::string("null") : std::string("owner"),
                                   quoted(text), quoted(caption), number(style)));
    fakeKit.messageBoxes.push_back(text);
    return 1;
}
