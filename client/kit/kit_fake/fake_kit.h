#pragma once

// A recording stand-in for the game kit, linked into unit tests in place of
// the SDL2 implementation. Every call is kept as a line such as
// "KitDrawImage(320,192,7,1)" (texts in double quotes, as their CP932 bytes),
// results come from the fields below, and any call can be told to fail.

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct FakeInputLine {
    std::string text;
    int state = 0;
    int maxBytes = 0;
};

struct FakeKit {
    std::vector<std::string> calls;
    std::vector<std::string> messageBoxes;  // texts of the boxes shown, in order

    // Results the kit gives.
    int padBits = 0;
    std::set<int> keysDown;
    int mouseX = 0;
    int mouseY = 0;
    int pumpsBeforeClose = 1 << 30;     // KitPumpMessages gives 0 this many times, then -1
    std::deque<std::string> askLineAnswers;  // KitAskLine takes the next; none left: the window closes
    std::map<int, FakeInputLine> inputLines;
    int activeInputLine = -1;
    int nextHandle = 1;

    // Called at each KitPresent / KitPumpMessages, after the call is recorded,
    // so a test can change the inputs from frame to frame.
    std::function<void()> onPresent;
    std::function<void()> onPump;

    // From the fromNth call (1-based) of the named operation on, it fails.
    std::map<std::string, int> failFrom;

    void fail(const std::string& name, int fromNth = 1) { failFrom[name] = fromNth; }

    // Finishes the line with Enter, as a user typing text would.
    void finishLine(int handle, const std::string& text);

    // The recorded calls whose line starts with the given name followed by '('.
    std::vector<std::string> callsNamed(const std::string& name) const;

    bool windowClosed = false;
    std::map<std::string, int> callCounts;
};

extern FakeKit fakeKit;

// Back to a fresh fake: no calls, default results.
void ResetFakeKit();
