#include "support/game.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

#include "support/free_port.h"
#include "support/waiting.h"

namespace {

constexpr const char* ASSETS[] = {"map1.png", "chara1.png", "ken.png", "p.mp3"};
constexpr const char* SOUND = "p.mp3";
constexpr double WINDOW_WAIT_SECONDS = 30;
constexpr double SCREEN_WAIT_SECONDS = 10;

std::size_t characterCount(const std::string& utf8)
{
    std::size_t count = 0;
    for (const char byte : utf8) {
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

}  // namespace

TempFolder::TempFolder()
{
    char pattern[] = "/tmp/wayfarer-e2e-XXXXXX";
    if (mkdtemp(pattern) != nullptr) {
        path_ = pattern;
    }
}

TempFolder::~TempFolder()
{
    if (path_.empty()) {
        return;
    }
    if (DIR* folder = opendir(path_.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                unlink(file(name).c_str());
            }
        }
        closedir(folder);
    }
    rmdir(path_.c_str());
}

bool waitForFreePort(double seconds)
{
    return eventually([] { return portIsFree(SERVER_PORT); }, seconds, 0.2);
}

Server::Server()
{
    Launch launch;
    launch.arguments = {WAYSTATION_PATH};
    launch.environment = {{"LC_ALL", "C.UTF-8"}};
    launch.outputFile = folder_.file("console.txt");
    process_ = std::make_unique<ChildProcess>(launch);
}

bool Server::waitForConsole(const std::string& text, double seconds) const
{
    return eventually([&] { return console().find(text) != std::string::npos; }, seconds);
}

GameClient::GameClient(bool withSound, const std::vector<std::pair<std::string, std::string>>& environment)
{
    for (const char* asset : ASSETS) {
        if (withSound || std::string(asset) != SOUND) {
            symlink((std::string(ASSETS_DIR) + "/" + asset).c_str(), folder_.file(asset).c_str());
        }
    }
    x_ = std::make_unique<XServer>();
    if (!x_->ready()) {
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
    if (const std::optional<WindowId> window = x_->waitForWindow("wayfarer", WINDOW_WAIT_SECONDS)) {
        window_ = *window;
    }
}

GameClient::~GameClient()
{
    if (process_ && window_ != 0 && process_->running()) {
        x_->requestClose(window_);
        process_->waitForExit(5);
    }
    process_.reset();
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
    const bool prompted = eventually(
        [&] {
            const std::optional<Image> screen = capture();
            return screen && logRowHasText(*screen, lastPromptRow) && entryCaret(*screen) == 0;
        },
        SCREEN_WAIT_SECONDS);
    return prompted && type(address) && press("Return");
}

bool GameClient::entryEmpty()
{
    return eventually(
        [this] {
            const std::optional<Image> screen = capture();
            return screen && entryCaret(*screen) == 0;
        },
        SCREEN_WAIT_SECONDS);
}

std::optional<TextMask> GameClient::typeInEntry(const std::string& utf8)
{
    if (!entryEmpty() || !type(utf8)) {
        return std::nullopt;
    }
    // The text is complete once two looks in a row show the same.
    std::optional<TextMask> shown;
    const bool steady = eventually(
        [&] {
            const std::optional<Image> screen = capture();
            const std::optional<TextMask> now = screen ? entryText(*screen) : std::nullopt;
            const bool same = now && shown && *now == *shown;
            shown = now;
            return same;
        },
        SCREEN_WAIT_SECONDS, 0.1);
    // A text without one fully covered pixel could not be told from an empty row.
    return steady && shown->count() > 0 ? shown : std::nullopt;
}

std::optional<TextMask> GameClient::renderInEntry(const std::string& utf8)
{
    const std::optional<TextMask> shown = typeInEntry(utf8);
    const std::string count = std::to_string(characterCount(utf8));
    if (!shown || !x_->xdotool({"key", "--repeat", count, "--delay", "30", "BackSpace"}) || !entryEmpty()) {
        return std::nullopt;
    }
    return shown;
}

bool GameClient::waitForLogLines(const std::vector<TextMask>& lines, double seconds)
{
    return eventually(
        [&] {
            const std::optional<Image> screen = capture();
            if (!screen || lines.empty()) {
                return false;
            }
            for (const int first : logRowsShowing(*screen, lines.front())) {
                bool all = true;
                for (std::size_t i = 1; i < lines.size() && all; ++i) {
                    const int row = first + static_cast<int>(i);
                    all = row < LOG_ROWS && textRow(*screen, row * LOG_ROW_HEIGHT, lines[i].width) == lines[i];
                }
                if (all) {
                    return true;
                }
            }
            return false;
        },
        seconds, 0.1);
}

std::int32_t joinGame(GameClient& client, RawPeer& observer)
{
    observer.pump();
    const std::size_t from = observer.records().size();
    if (!client.enterAddress("127.0.0.1", 3)) {
        return 0;
    }
    const std::optional<std::size_t> login =
        observer.waitFor([](const Player& r) { return r.type == MSG_LOGIN; }, SCREEN_WAIT_SECONDS, from);
    return login ? observer.records()[*login].id : 0;
}
