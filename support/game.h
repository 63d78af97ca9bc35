#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/raw_peer.h"
#include "support/screen_text.h"
#include "support/temp_folder.h"
#include "support/x_server.h"

// The real server, its console (UTF-8) in a file; killed when the object goes.
class Server {
public:
    Server();

    bool started() const { return process_->started(); }
    ChildProcess& process() { return *process_; }
    std::string console() const { return readFile(folder_.file("console.txt")); }
    bool waitForConsole(const std::string& text) const;

private:
    TempFolder folder_{"wayfarer-e2e"};
    std::unique_ptr<ChildProcess> process_;
};

// The real client in an X server of its own, run in a folder holding links to
// the assets (without the sound when asked), with sound on SDL's dummy driver
// and any further environment variables given.
class GameClient {
public:
    explicit GameClient(bool withSound = true, const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~GameClient();
    GameClient(const GameClient&) = delete;
    GameClient& operator=(const GameClient&) = delete;

    // The X server runs, the program started and its window is shown; when
    // not, waitFailure() says why.
    bool started() const { return window_ != 0; }
    XServer& x() { return *x_; }
    ChildProcess& process() { return *process_; }
    WindowId window() const { return window_; }
    std::string errors() const { return readFile(folder_.file("stderr.txt")); }

    // A picture of the window, kept in words for waitFailure().
    std::optional<Image> capture();

    // Waits until the window shows what is awaited, looking every poll
    // seconds.
    bool waitForScreen(const std::string& awaited, const std::function<bool(const Image&)>& shows,
                       double pollSeconds = 0.05);

    // What the latest of this client's waits waited for and saw last, when
    // it ran out; empty when it held.
    const std::string& waitFailure() const { return waitFailure_; }

    bool type(const std::string& utf8);
    bool press(const std::string& key);
    bool hold(const std::string& key);
    bool release(const std::string& key);
    bool movePointer(int x, int y);

    // Waits until the address prompt has drawn its text down to the log row
    // and the entry waits with its caret, then types the address and Enter.
    bool enterAddress(const std::string& address, int lastPromptRow);

    // Types the text into the empty chat entry line and returns what the
    // line shows once the text is complete.
    std::optional<TextMask> typeInEntry(const std::string& utf8);

    // The same, and then empties the line again without sending it: how the
    // client draws a text that the log should show.
    std::optional<TextMask> renderInEntry(const std::string& utf8);

    // Waits until the log shows the texts on consecutive rows.
    bool waitForLogLines(const std::vector<TextMask>& lines);

private:
    // Whether the program runs or how it ended, and what it wrote to standard error.
    std::string describeProgram();

    // Waits until the chat entry line is empty, its caret at its left end.
    bool entryEmpty();

    TempFolder folder_{"wayfarer-e2e"};
    std::unique_ptr<XServer> x_;
    std::unique_ptr<ChildProcess> process_;
    WindowId window_ = 0;
    std::string lastScreen_ = "nothing yet";  // the last picture, described
    std::string waitFailure_;
};

// Types 127.0.0.1 into a client waiting at its first prompt and returns the
// connection id that the observer sees it log in with (0 on failure).
std::int32_t joinGame(GameClient& client, RawPeer& observer);
