/*
 * Drives the real server and client as child processes for end-to-end tests. The client runs in
 * its own folder of asset links under a private X server, and each wait polls the window's
 * picture, recording in waitFailure_ what it waited for, what the window last showed and how the
 * program stands. Input goes through the X server's typing and xdotool; text checks compare masks
 * read from the entry line and log rows.
 */
#include "support/game.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/wait_limits.h"
#include "support/waiting.h"

namespace {

constexpr const char* ASSETS[] = {"map1.png", "chara1.png", "ken.png", "p.mp3"};
constexpr const char* SOUND = "p.mp3";

std::size_t characterCount(const std::string& utf8)
{
    std::size_t count = 0;
    for (const char byte : utf8) {
        // Counts UTF-8 code points by skipping continuation bytes, whose top bits are 10: "é" is
        // two bytes but counts once.
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

}  // namespace

Server::Server()
{
    Launch launch;
    launch.arguments = {WAYSTATION_PATH};
    launch.environment = {{"LC_ALL", "C.UTF-8"}};
    launch.outputFile = folder_.file("console.txt");
    process_ = std::make_unique<ChildProcess>(launch);
}

bool Server::waitForConsole(const std::string& text) const
{
    return eventually([&] { return console().find(text) != std::string::npos; }, CONSOLE_WAIT_SECONDS);
}

GameClient::GameClient(bool withSound, const std::vector<std::pair<std::string, std::string>>& environment)
{
    // Without its folder, or an asset it is given, the client would start
    // somewhere else and fail for a reason that is not the test's.
    if (folder_.path().empty()) {
        waitFailure_ = "no folder could be made for the client";
        return;
    }
    for (const char* asset : ASSETS) {
        // Leaving out the sound link lets a test see the client start without its sound file.
        if (!withSound && std::string(asset) == SOUND) {
            continue;
        }
        const std::string link = folder_.file(asset);
        if (symlink((std::string(ASSETS_DIR) + "/" + asset).c_str(), link.c_str()) != 0) {
            waitFailure_ = "could not link " + link + " to the asset: " + std::strerror(errno);
            return;
        }
    }
    x_ = std::make_unique<XServer>();
    if (!x_->ready()) {
        waitFailure_ = "the client's X server did not start";
        return;
    }
    Launch launch;
    launch.arguments = {WAYFARER_PATH};
    launch.environment = {{"DISPLAY", x_->name()}, {"SDL_AUDIODRIVER", "dummy"}};
    launch.environment.insert(launch.environment.end(), environment.begin(), environment.end());
    launch.workingDirectory = folder_.path();
    launch.outputFile = folder_.file("stdout.txt");
    launch.errorFile = folder_.file("stderr.txt");
    process_ = std::make_unique<ChildProcess>(launch);
    // window_ stays 0 when no window appears, which is what started() tests.
    if (const std::optional<WindowId> window = x_->waitForWindow("wayfarer", WINDOW_WAIT_SECONDS)) {
        window_ = *window;
    } else {
        waitFailure_ = x_->waitFailure() + "; " + describeProgram();
    }
}

std::string GameClient::describeProgram()
{
    return "the client " +
           (process_->running() ? std::string("runs")
                                : "ended with " + std::to_string(process_->waitForExit(0).value_or(-1))) +
           (errors().empty() ? "; its standard error is empty" : "; its standard error: " + errors());
}

GameClient::~GameClient()
{
    // The window is asked to close so the client can exit on its own; one that does not within the
    // time is killed when process_ is reset.
    if (process_ && window_ != 0 && process_->running()) {
        x_->requestClose(window_);
        process_->waitForExit(EXIT_WAIT_SECONDS);
    }
    // The client is ended here, before any member goes, so it never outlives its X server or its
    // folder.
    process_.reset();
}

std::optional<Image> GameClient::capture()
{
    std::optional<Image> screen = x_->capture(window_);
    lastScreen_ = screen ? describeScreen(*screen) : "no picture: the window is not shown";
    return screen;
}

bool GameClient::waitForScreen(const std::string& awaited, const std::function<bool(const Image&)>& shows,
                               double pollSeconds)
{
    const bool shown = eventually(
        [&] {
            const std::optional<Image> screen = capture();
            return screen && shows(*screen);
        },
        SCREEN_WAIT_SECONDS, pollSeconds);
    // A success clears the failure text, so waitFailure() only describes the latest wait.
    waitFailure_ = shown ? std::string()
                         : waitedFor(awaited, SCREEN_WAIT_SECONDS) + "; the window last showed " + lastScreen_ + "; " +
                               describeProgram();
    return shown;
}

bool GameClient::type(const std::string& utf8)
{
    return x_->type(utf8);
}

bool GameClient::press(const std::string& key)
{
    return x_->xdotool({"key", key});
}

bool GameClient::hold(const std::string& key)
{
    return x_->xdotool({"keydown", key});
}

bool GameClient::release(const std::string& key)
{
    return x_->xdotool({"keyup", key});
}

bool GameClient::movePointer(int x, int y)
{
    return x_->xdotool({"mousemove", "--window", std::to_string(window_), std::to_string(x), std::to_string(y)});
}

bool GameClient::enterAddress(const std::string& address, int lastPromptRow)
{
    if (!waitForScreen("the address prompt down to log row " + std::to_string(lastPromptRow) +
                           " and the entry's caret at its left end",
                       [&](const Image& screen) {
                           // Text on the last prompt row together with the caret at 0 shows the
                           // client is waiting for the address.
                           return logRowHasText(screen, lastPromptRow) && entryCaret(screen) == 0;
                       })) {
        return false;
    }
    if (!type(address) || !press("Return")) {
        waitFailure_ = "xdotool could not type the address";
        return false;
    }
    return true;
}

bool GameClient::entryEmpty()
{
    return waitForScreen("an empty entry line, its caret at its left end",
                         [](const Image& screen) { return entryCaret(screen) == 0; });
}

std::optional<TextMask> GameClient::typeInEntry(const std::string& utf8)
{
    if (!entryEmpty()) {
        return std::nullopt;
    }
    if (!type(utf8)) {
        waitFailure_ = "xdotool could not type the text";
        return std::nullopt;
    }
    // The text is complete once two looks in a row show the same.
    std::optional<TextMask> shown;
    const bool steady = waitForScreen(
        "the typed text to stand still in the entry line",
        [&](const Image& screen) {
            const std::optional<TextMask> now = entryText(screen);
            const bool same = now && shown && *now == *shown;
            shown = now;
            return same;
        },
        0.1);
    if (!steady) {
        return std::nullopt;
    }
    // A text without one fully covered pixel could not be told from an empty row.
    if (shown->count() == 0) {
        waitFailure_ = "the entry line shows the typed text without one fully white pixel";
        return std::nullopt;
    }
    return shown;
}

std::optional<TextMask> GameClient::renderInEntry(const std::string& utf8)
{
    const std::optional<TextMask> shown = typeInEntry(utf8);
    const std::string count = std::to_string(characterCount(utf8));
    // One BackSpace per code point, 30 ms apart, removes what was typed; counting bytes instead
    // would send too many for non-ASCII text.
    if (!shown || !x_->xdotool({"key", "--repeat", count, "--delay", "30", "BackSpace"}) || !entryEmpty()) {
        return std::nullopt;
    }
    return shown;
}

bool GameClient::waitForLogLines(const std::vector<TextMask>& lines)
{
    return waitForScreen(
        lines.size() == 1 ? std::string("the awaited text on a log row")
                          : std::to_string(lines.size()) + " awaited texts on consecutive log rows",
        [&](const Image& screen) {
            if (lines.empty()) {
                return false;
            }
            // Each row showing the first line is tried as a start; the other lines must follow on
            // the rows below it, within LOG_ROWS.
            for (const int first : logRowsShowing(screen, lines.front())) {
                bool all = true;
                for (std::size_t i = 1; i < lines.size() && all; ++i) {
                    const int row = first + static_cast<int>(i);
                    // Each later row is read at pixel height row * LOG_ROW_HEIGHT and as wide as
                    // its expected mask: with first 2 and three lines, rows 3 and 4 are checked.
                    all = row < LOG_ROWS && textRow(screen, row * LOG_ROW_HEIGHT, lines[i].width) == lines[i];
                }
                if (all) {
                    return true;
                }
            }
            return false;
        },
        0.1);
}

std::int32_t joinGame(GameClient& client, RawPeer& observer)
{
    // Records already waiting are pumped first, so from marks where this client's login can begin
    // and an earlier login is not mistaken for it.
    observer.pump();
    const std::size_t from = observer.records().size();
    if (!client.enterAddress("127.0.0.1", 3)) {
        return 0;
    }
    const std::optional<std::size_t> login =
        observer.waitFor([](const Player& r) { return r.type == MSG_LOGIN; }, RECORD_WAIT_SECONDS, from);
    // 0 reports failure, whether the address could not be entered or no login came in time.
    return login ? observer.records()[*login].id : 0;
}
