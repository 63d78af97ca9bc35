// The whole game as players meet it: the real server, real clients each in an
// X server of its own, typed into with xdotool, watched through a plain TCP
// observer on the server, the clients' screens and their exit codes.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shared/world_map.h"
#include "support/free_port.h"
#include "support/game.h"
#include "support/player_records.h"
#include "support/raw_peer.h"
#include "support/screen_text.h"
#include "support/utf8_text.h"
#include "support/wait_limits.h"
#include "support/waiting.h"
#include "tests/e2e/message_box.h"
#include "tests/e2e/walking.h"

namespace {

// The text of a chat record up to its terminator, at most its 81 bytes.
std::string chatText(const Player& record)
{
    // strnlen stops at the field's size, so a record with no terminator yields all of its bytes
    // and nothing beyond them.
    return std::string(record.text, strnlen(record.text, sizeof record.text));
}

// Puts a raw peer on the wall in the top-left corner, where no client stands
// or strikes, so that it is never hit in another's place.
void park(RawPeer& peer)
{
    // The observer logs in as a player too, so SetUp parks it before any client joins.
    peer.send(record(MSG_RIGHT, 0, 0, FACE_RIGHT));
}

// The screen corner of a tile's cell in a client that stands still on its own tile.
struct Point {
    int x;
    int y;
};

Point cellOf(const Tile& tile, const Tile& own)
{
    // The own tile's cell is at (320,192). runStart {35,32} seen from watchPoint {36,30} gives
    // ((35-36+5)*64, (32-30+3)*64) = (256,320).
    return Point{(tile.x - own.x + 5) * 64, (tile.y - own.y + 3) * 64};
}

// Whether a life label (white digits) shows at the top left of the cell; a
// gliding figure stands up to 0.1 tile right of and below its tile.
bool labelAt(const Image& screen, Point cell)
{
    // 40 by 24 pixels from the cell's corner leaves room for the glide offset.
    return whitePixels(screen, cell.x, cell.y, 40, 24) > 0;
}

int differingPixels(const Image& a, const Image& b, Point cell)
{
    // Compares the first three bytes of each pixel across the whole 64 by 64 cell.
    int count = 0;
    for (int y = cell.y; y < cell.y + 64; ++y) {
        for (int x = cell.x; x < cell.x + 64; ++x) {
            count += std::memcmp(a.at(x, y), b.at(x, y), 3) != 0 ? 1 : 0;
        }
    }
    return count;
}

class EndToEnd : public ::testing::Test {
protected:
    // Starts the server and connects the observer. The port is fixed, and
    // another program may take it between the look and the server's bind:
    // the observer then reaches that program, and the server is tried again.
    void SetUp() override
    {
        // Keeps the last attempt's reason for the final message.
        std::string lastFailure;
        for (int attempt = 0; attempt < 5 && !observer; ++attempt) {
            // The old server is ended before the port is checked again.
            server.reset();
            ASSERT_TRUE(waitForFreePort(SERVER_PORT)) << "port 9850 stays taken by another program";
            server = std::make_unique<Server>();
            ASSERT_TRUE(server->started());
            ASSERT_TRUE(server->waitForConsole(
                utf8(u8"サーバ待ち受け状態です\nクライアントプログラムを起動してください\n")))
                << server->console();
            observer = std::make_unique<RawPeer>();
            // The console's accept line must carry the observer's id; otherwise the observer
            // reached another program on that port.
            if (!observer->loggedIn() ||
                !server->waitForConsole("accept 127.0.0.1 sock = " + std::to_string(observer->id()) + "\n")) {
                lastFailure = observer->waitFailure() + "; the server's console: " + server->console();
                observer.reset();
            }
        }
        ASSERT_TRUE(observer) << "the observer could not log in to the server started here: " << lastFailure;
        park(*observer);
    }

    // A client that has typed the address and logged in, with its id.
    std::int32_t join(GameClient& client)
    {
        EXPECT_TRUE(client.started()) << client.waitFailure();
        // joinGame runs only for a started client. Otherwise the id is 0, EXPECT_NE records the
        // failure and the caller's ASSERT stops the test.
        const std::int32_t id = client.started() ? joinGame(client, *observer) : 0;
        EXPECT_NE(id, 0) << "the client did not log in: " << client.waitFailure() << " " << observer->waitFailure();
        return id;
    }

    // A raw player, logged in and seen to log in by the observer, so that
    // no later login is taken for it.
    std::unique_ptr<RawPeer> bot()
    {
        auto peer = std::make_unique<RawPeer>();
        EXPECT_TRUE(peer->loggedIn()) << peer->waitFailure();
        const std::int32_t id = peer->id();
        // Waiting for the observer to see the bot's login keeps a later client's login from being
        // matched to the bot.
        EXPECT_TRUE(waitForRecord([id](const Player& r) { return r.type == MSG_LOGIN && r.id == id; }))
            << observer->waitFailure();
        return peer;
    }

    std::optional<Player> waitForRecord(const std::function<bool(const Player&)>& match, std::size_t from = 0)
    {
        // Searches only from index from onwards, so records from before the call are not matched,
        // and returns a copy of the match.
        const std::optional<std::size_t> index = observer->waitFor(match, RECORD_WAIT_SECONDS, from);
        return index ? std::optional<Player>(observer->records()[*index]) : std::nullopt;
    }

    std::unique_ptr<Server> server;
    std::unique_ptr<RawPeer> observer;
};

TEST_F(EndToEnd, AddressWithFourDotsIsAskedForAgainAndTheRightOneLogsIn)
{
    GameClient client;
    ASSERT_TRUE(client.started()) << client.waitFailure();
    // Taken before the address is typed, so only logins that follow it count.
    const std::size_t from = observer->records().size();

    ASSERT_TRUE(client.enterAddress("1.2.3.4.5", 3)) << client.waitFailure();
    // The refusal, then the three prompt lines again under it.
    std::optional<Image> asked;
    ASSERT_TRUE(client.waitForScreen("the refusal and the prompt again down to log row 7, the caret at the left",
                                     [&](const Image& screen) {
                                         asked = screen;
                                         return logRowHasText(screen, 7) && entryCaret(screen) == 0;
                                     }))
        << client.waitFailure();
    // Rows 1 to 3 repeat at rows 5 to 7, so the prompt was shown again, and row 4 differs from
    // each of them.
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(textRow(*asked, row * LOG_ROW_HEIGHT, 640), textRow(*asked, (row + 4) * LOG_ROW_HEIGHT, 640))
            << "prompt row " << row;
        EXPECT_NE(textRow(*asked, 4 * LOG_ROW_HEIGHT, 640), textRow(*asked, row * LOG_ROW_HEIGHT, 640));
    }
    EXPECT_TRUE(logRowHasText(*asked, 4)) << "the refusal line";
    EXPECT_FALSE(logRowHasText(*asked, 0));
    EXPECT_FALSE(logRowHasText(*asked, 8));

    ASSERT_TRUE(client.enterAddress("127.0.0.1", 7)) << client.waitFailure();
    const std::optional<Player> login = waitForRecord([](const Player& r) { return r.type == MSG_LOGIN; }, from);
    ASSERT_TRUE(login) << observer->waitFailure();
    EXPECT_TRUE(server->waitForConsole("accept 127.0.0.1 sock = " + std::to_string(login->id) + "\n"))
        << server->console();
    // The observer's connection and the client's: the wrong address made none.
    const std::string console = server->console();
    std::size_t accepts = 0;
    // Searching again from at + 1 counts overlapping finds as well.
    for (std::size_t at = console.find("accept "); at != std::string::npos; at = console.find("accept ", at + 1)) {
        ++accepts;
    }
    EXPECT_EQ(accepts, 2u) << console;

    // Each expected line is rendered before the log is searched for it.
    const std::optional<TextMask> refusal = client.renderInEntry(utf8(u8"IP値の数が間違っています"));
    ASSERT_TRUE(refusal) << client.waitFailure();
    const std::optional<TextMask> connected = client.renderInEntry(utf8(u8"接続しました"));
    ASSERT_TRUE(connected) << client.waitFailure();
    const std::optional<TextMask> loggedIn = client.renderInEntry(utf8(u8"ログインしました"));
    ASSERT_TRUE(loggedIn) << client.waitFailure();
    EXPECT_TRUE(client.waitForLogLines({*refusal})) << client.waitFailure();
    EXPECT_TRUE(client.waitForLogLines({*connected, *loggedIn})) << client.waitFailure();
}

TEST_F(EndToEnd, HeldArrowKeySendsOneMovePerTileAndAnotherClientSeesTheFigureGo)
{
    GameClient mover;
    GameClient watcher;
    const std::int32_t moverId = join(mover);
    const std::int32_t watcherId = join(watcher);
    ASSERT_TRUE(moverId != 0 && watcherId != 0);
    // Each client's tile is known only from its first step, and walk starts from there.
    const std::optional<Player> moverStep = takeFirstStep(mover, *observer, moverId);
    ASSERT_TRUE(moverStep) << "the mover could not step: " << observer->waitFailure();
    const std::optional<Player> watcherStep = takeFirstStep(watcher, *observer, watcherId);
    ASSERT_TRUE(watcherStep) << "the watcher could not step: " << observer->waitFailure();

    // The watcher stands on open grass; the mover comes to a row below it
    // and walks right across the lower part of the watcher's view.
    const Tile watchPoint{36, 30};
    const Tile runStart{35, 32};
    std::vector<Walker> walkers{{&mover, moverId, tileOf(*moverStep), runStart, {}},
                                {&watcher, watcherId, tileOf(*watcherStep), watchPoint, {}}};
    ASSERT_TRUE(walk(*observer, walkers)) << observer->waitFailure();

    const Point startCell = cellOf(runStart, watchPoint);
    std::optional<Image> before;
    // The screen is kept for the pixel comparison later. Requiring no label three tiles to the
    // right means that a label found there later is the mover's.
    ASSERT_TRUE(watcher.waitForScreen("the mover's label on its tile and none three tiles right of it",
                                      [&](const Image& screen) {
                                          before = screen;
                                          return labelAt(screen, startCell) &&
                                                 !labelAt(screen, cellOf(after(runStart, STEP_RIGHT, 3), watchPoint));
                                      }))
        << watcher.waitFailure();

    const std::size_t from = observer->records().size();
    // The mutable seen counter matches the third move of the mover, and the key is released only
    // after that match or the timeout.
    ASSERT_TRUE(mover.hold(STEP_RIGHT.key));
    const std::optional<std::size_t> third = observer->waitFor(
        [&, seen = 0](const Player& r) mutable { return isMoveOf(r, moverId) && ++seen == 3; }, RECORD_WAIT_SECONDS,
        from);
    mover.release(STEP_RIGHT.key);
    ASSERT_TRUE(third) << "three steps while the key is held: " << observer->waitFailure();
    // Moves sent after the third are collected as well, and each is checked below.
    observer->listen(STEP_SETTLE_SECONDS);

    std::vector<Player> moves;
    for (std::size_t i = from; i < observer->records().size(); ++i) {
        if (isMoveOf(observer->records()[i], moverId)) {
            moves.push_back(observer->records()[i]);
        }
    }
    ASSERT_GE(moves.size(), 3u);
    // Move i must be i + 1 tiles right of the start and face right: one move for each tile, with
    // none skipped or repeated.
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Tile next = after(runStart, STEP_RIGHT, static_cast<int>(i) + 1);
        EXPECT_EQ(moves[i].x, next.x) << "move " << i;
        EXPECT_EQ(moves[i].y, next.y) << "move " << i;
        EXPECT_EQ(moves[i].dir, FACE_RIGHT) << "move " << i;
    }

    // The end tile comes from the last move, which may lie beyond the third.
    const Tile end{moves.back().x, moves.back().y};
    const Point endCell = cellOf(end, watchPoint);
    EXPECT_TRUE(watcher.waitForScreen("the mover's figure on its new tile and no longer on the old one",
                                      [&](const Image& screen) {
                                          // The label must leave the old cell and show in the new
                                          // one, and both cells must change by over 200 pixels, so
                                          // the figure is drawn there and not only its label.
                                          return !labelAt(screen, startCell) && labelAt(screen, endCell) &&
                                                 differingPixels(*before, screen, startCell) > 200 &&
                                                 differingPixels(*before, screen, endCell) > 200;
                                      }))
        << watcher.waitFailure();
}

TEST_F(EndToEnd, ChatLinesInJapaneseAndAsciiReachTheServerAsCp932AndShowInBothLogs)
{
    GameClient speaker;
    GameClient listener;
    const std::int32_t speakerId = join(speaker);
    ASSERT_NE(join(listener), 0);
    ASSERT_NE(speakerId, 0);

    struct Line {
        std::string typed;  // UTF-8, as xdotool types it
        std::string cp932;  // the bytes the record must carry
    };
    const Line lines[] = {
        {utf8(u8"「こんにちは」"), "\x81\x75\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x76"},
        {"Hello, wayfarers!", "Hello, wayfarers!"},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.typed);
        // Taken for each line, so that one line's record is not found for the next.
        const std::size_t from = observer->records().size();
        const std::optional<TextMask> typed = speaker.typeInEntry(line.typed);
        ASSERT_TRUE(typed) << speaker.waitFailure();
        ASSERT_TRUE(speaker.press("Return"));
        const std::optional<Player> chat = waitForRecord(
            [speakerId](const Player& r) { return r.type == MSG_CHAT_TEXT && r.id == speakerId; }, from);
        ASSERT_TRUE(chat) << observer->waitFailure();
        // Compares the record's bytes with the expected CP932 bytes, not with the UTF-8 that was
        // typed.
        EXPECT_EQ(chatText(*chat), line.cp932);
        EXPECT_TRUE(speaker.waitForLogLines({*typed})) << "in the speaker's log: " << speaker.waitFailure();
        EXPECT_TRUE(listener.waitForLogLines({*typed})) << "in the listener's log: " << listener.waitFailure();
    }
}

TEST_F(EndToEnd, BotStrikingTheReportedTileKillsTheClientWhichWalksOnFromItsRespawnTile)
{
    GameClient victim;
    const std::int32_t victimId = join(victim);
    ASSERT_NE(victimId, 0);
    // Both lines are rendered before any attack, so the log can be searched as soon as they come.
    const std::optional<TextMask> hitLine = victim.renderInEntry(utf8(u8"攻撃を受けた！"));
    ASSERT_TRUE(hitLine) << victim.waitFailure();
    const std::optional<TextMask> deathLine = victim.renderInEntry(utf8(u8"あなたは死にました"));
    ASSERT_TRUE(deathLine) << victim.waitFailure();
    const std::optional<Player> reported = takeFirstStep(victim, *observer, victimId);
    ASSERT_TRUE(reported) << "the client could not step: " << observer->waitFailure();

    const std::unique_ptr<RawPeer> striker = bot();
    const std::size_t from = observer->records().size();
    // The striker names the tile above the victim's reported one and faces down, so the struck
    // tile is the victim's.
    striker->send(record(MSG_ATTACK, reported->x, reported->y - 1, FACE_DOWN));
    const std::optional<Player> hit =
        waitForRecord([victimId](const Player& r) { return r.type == MSG_HIT && r.id == victimId; }, from);
    ASSERT_TRUE(hit) << observer->waitFailure();
    // Both waits start from the same index, so the order of the hit and the death is not checked
    // here.
    const std::optional<Player> death =
        waitForRecord([victimId](const Player& r) { return r.type == MSG_DEATH && r.id == victimId; }, from);
    ASSERT_TRUE(death) << observer->waitFailure();
    EXPECT_EQ(death->life, 0);
    const Tile respawn{death->x, death->y};
    EXPECT_TRUE(victim.waitForLogLines({*hitLine, *deathLine}))
        << "the hit and the death in its log: " << victim.waitFailure();

    // Along the respawn row where the map allows, else up or down.
    const Step* way = nullptr;
    // Keeps the first walkable neighbour in STEPS order; the null check stops later steps from
    // replacing it.
    for (const Step& step : STEPS) {
        const Tile next = after(respawn, step);
        if (way == nullptr && isWalkable(next.x, next.y)) {
            way = &step;
        }
    }
    ASSERT_NE(way, nullptr);
    const std::size_t stepFrom = observer->records().size();
    ASSERT_TRUE(victim.hold(way->key));
    const std::optional<Player> step =
        waitForRecord([victimId](const Player& r) { return isMoveOf(r, victimId); }, stepFrom);
    victim.release(way->key);
    ASSERT_TRUE(step) << observer->waitFailure();
    // The step must start from the respawn tile, not from the tile where the victim died.
    const Tile expected = after(respawn, *way);
    EXPECT_EQ(step->x, expected.x);
    EXPECT_EQ(step->y, expected.y);
}

TEST_F(EndToEnd, TabNextToABotKillsTheBot)
{
    GameClient attacker;
    const std::int32_t attackerId = join(attacker);
    ASSERT_NE(attackerId, 0);
    const std::optional<TextMask> deathLine = attacker.renderInEntry(utf8(u8"誰か死にました"));
    ASSERT_TRUE(deathLine) << attacker.waitFailure();
    const std::optional<Player> step = takeFirstStep(attacker, *observer, attackerId);
    ASSERT_TRUE(step) << "the client could not step: " << observer->waitFailure();
    // The front tile follows the facing of the first step. If no entry in STEPS matches, it stays
    // on the client's own tile.
    Tile front = tileOf(*step);
    for (const Step& way : STEPS) {
        if (way.facing == step->dir) {
            front = after(tileOf(*step), way);
        }
    }

    // The server takes a step's tile as it comes: a right step named from the
    // tile left of the front tile puts the bot on it.
    const std::unique_ptr<RawPeer> target = bot();
    const std::int32_t targetId = target->id();
    const std::size_t placed = observer->records().size();
    // Named from the tile left of the front tile, the right step puts the bot on the front tile
    // itself.
    target->send(record(MSG_RIGHT, front.x - 1, front.y, FACE_RIGHT));
    ASSERT_TRUE(waitForRecord(
        [&](const Player& r) { return isMoveOf(r, targetId) && r.x == front.x && r.y == front.y; }, placed))
        << observer->waitFailure();

    const std::size_t from = observer->records().size();
    ASSERT_TRUE(attacker.hold("Tab"));
    const std::optional<std::size_t> attack = observer->waitFor(
        [&](const Player& r) { return r.type == MSG_ATTACKING && r.id == attackerId; }, RECORD_WAIT_SECONDS, from);
    attacker.release("Tab");
    ASSERT_TRUE(attack) << observer->waitFailure();
    EXPECT_EQ(observer->records()[*attack].dir, step->dir);
    const std::optional<std::size_t> hit = observer->waitFor(
        [&](const Player& r) { return r.type == MSG_HIT && r.id == targetId; }, RECORD_WAIT_SECONDS, from);
    ASSERT_TRUE(hit) << observer->waitFailure();
    const std::optional<std::size_t> death = observer->waitFor(
        [&](const Player& r) { return r.type == MSG_DEATH && r.id == targetId; }, RECORD_WAIT_SECONDS, from);
    ASSERT_TRUE(death) << observer->waitFailure();
    // The observer receives the hit record before the attack record and the death after it.
    EXPECT_LT(*hit, *attack) << "hit, attack and death, in that order";
    EXPECT_LT(*attack, *death);
    EXPECT_EQ(observer->records()[*death].life, 0);
    EXPECT_TRUE(attacker.waitForLogLines({*deathLine})) << attacker.waitFailure();
}

TEST_F(EndToEnd, ServerGoneShowsItsBoxAndTheClientEndsWithZeroOnceItIsDismissed)
{
    std::string noReference;
    const std::optional<Image> expected = referenceBox(utf8(u8"サーバーから切断されました。"), noReference);
    ASSERT_TRUE(expected) << noReference;
    GameClient client;
    ASSERT_NE(join(client), 0);

    // SIGKILL ends the server with no chance to send anything, so the client learns of it only
    // from the lost connection.
    server->process().signal(SIGKILL);
    const std::optional<WindowId> box = client.x().waitForWindow("message", WINDOW_WAIT_SECONDS);
    ASSERT_TRUE(box) << client.x().waitFailure();
    EXPECT_TRUE(client.x().waitForPicture(*box, *expected, SCREEN_WAIT_SECONDS))
        << "the box says the server went away: " << client.x().waitFailure();
    // The process is checked while the box is still up, before it is dismissed.
    EXPECT_TRUE(client.process().running()) << "the box holds the program until it is dismissed";
    ASSERT_TRUE(dismissBox(client.x(), *box));
    EXPECT_EQ(client.process().waitForExit(EXIT_WAIT_SECONDS), 0) << client.errors();
}

TEST_F(EndToEnd, CloseRequestEndsAPlayingClientWithZeroAndNoBox)
{
    GameClient client;
    const std::int32_t id = join(client);
    ASSERT_NE(id, 0);
    const std::size_t from = observer->records().size();

    client.x().requestClose(client.window());
    bool boxShown = false;
    EXPECT_TRUE(eventually(
        [&] {
            // Sticky, so a box shown only briefly is still caught.
            boxShown = boxShown || client.x().findWindow("message").has_value();
            return !client.process().running();
        },
        EXIT_WAIT_SECONDS))
        << "the client still runs; its standard error: " << client.errors();
    EXPECT_FALSE(boxShown);
    // The process has already ended, so no wait is needed.
    EXPECT_EQ(client.process().waitForExit(0), 0) << client.errors();
    EXPECT_TRUE(waitForRecord([id](const Player& r) { return r.type == MSG_LOGOUT && r.id == id; }, from))
        << observer->waitFailure();
}

TEST_F(EndToEnd, MissingSoundShowsItsBoxAndEndsWithMinusOne)
{
    std::string noReference;
    const std::optional<Image> expected = referenceBox(utf8(u8"音楽が読み込みできません。"), noReference);
    ASSERT_TRUE(expected) << noReference;
    // Passing false leads to the box about the sound that could not be loaded.
    GameClient client(false);
    ASSERT_TRUE(client.started()) << client.waitFailure();

    const std::optional<WindowId> box = client.x().waitForWindow("message", WINDOW_WAIT_SECONDS);
    ASSERT_TRUE(box) << client.x().waitFailure();
    EXPECT_TRUE(client.x().waitForPicture(*box, *expected, SCREEN_WAIT_SECONDS))
        << "the box names the sound: " << client.x().waitFailure();
    EXPECT_TRUE(client.process().running());
    ASSERT_TRUE(dismissBox(client.x(), *box));
    // An exit of -1 reads back as 255, since only the low eight bits of the status reach the
    // parent.
    EXPECT_EQ(client.process().waitForExit(EXIT_WAIT_SECONDS), 255) << client.errors();
}

TEST_F(EndToEnd, CursorBoxFollowsThePointerInAScreenFullOfFiguresWhichIsSavedAsScreenshot)
{
    // The hero stands on the road below the castle gate with a friend and
    // two raw bots around it; the wanderers go where they like.
    const Tile heroSpot{29, 8};
    const Tile friendSpot{31, 9};
    const Tile leftBotSpot{26, 10};
    const Tile rightBotSpot{32, 10};
    const std::unique_ptr<RawPeer> leftBot = bot();
    const std::unique_ptr<RawPeer> rightBot = bot();
    // Each bot steps from the tile beside its spot towards it, which puts it on the spot.
    leftBot->send(record(MSG_RIGHT, leftBotSpot.x - 1, leftBotSpot.y, FACE_RIGHT));
    rightBot->send(record(MSG_LEFT, rightBotSpot.x + 1, rightBotSpot.y, FACE_LEFT));

    GameClient hero;
    GameClient friendly;
    const std::int32_t heroId = join(hero);
    const std::int32_t friendId = join(friendly);
    ASSERT_TRUE(heroId != 0 && friendId != 0);
    const std::optional<Player> heroStep = takeFirstStep(hero, *observer, heroId);
    ASSERT_TRUE(heroStep) << "the hero could not step: " << observer->waitFailure();
    const std::optional<Player> friendStep = takeFirstStep(friendly, *observer, friendId);
    ASSERT_TRUE(friendStep) << "the friend could not step: " << observer->waitFailure();
    // Each comes the last step towards the other: the hero down from the
    // gate, facing the viewer; the friend from the right, facing the hero.
    std::vector<Walker> walkers{{&hero, heroId, tileOf(*heroStep), after(heroSpot, STEP_UP), {}},
                                {&friendly, friendId, tileOf(*friendStep), after(friendSpot, STEP_RIGHT), {}}};
    // The first walk brings each client next to its spot. The second makes the last step, so each
    // one faces the way that step goes.
    ASSERT_TRUE(walk(*observer, walkers)) << observer->waitFailure();
    walkers[0].goal = heroSpot;
    walkers[1].goal = friendSpot;
    ASSERT_TRUE(walk(*observer, walkers)) << observer->waitFailure();
    EXPECT_TRUE(hero.waitForScreen("the friend's and the bots' labels where the server put them",
                                   [&](const Image& screen) {
                                       return labelAt(screen, cellOf(friendSpot, heroSpot)) &&
                                              labelAt(screen, cellOf(leftBotSpot, heroSpot)) &&
                                              labelAt(screen, cellOf(rightBotSpot, heroSpot));
                                   }))
        << hero.waitFailure();

    const std::optional<TextMask> greeting = friendly.typeInEntry(utf8(u8"こんにちは！いい天気ですね"));
    ASSERT_TRUE(greeting && friendly.press("Return")) << friendly.waitFailure();
    ASSERT_TRUE(hero.waitForLogLines({*greeting})) << hero.waitFailure();
    const std::optional<TextMask> answer = hero.typeInEntry("Hello! A fine day for a walk.");
    ASSERT_TRUE(answer && hero.press("Return")) << hero.waitFailure();
    ASSERT_TRUE(hero.waitForLogLines({*greeting, *answer})) << hero.waitFailure();

    const auto boxAt = [](const Image& screen, Point cell) {
        for (int y = cell.y; y < cell.y + 64; ++y) {
            for (int x = cell.x; x < cell.x + 64; ++x) {
                // The whole 64 by 64 cell must be grey 100,100,100, so a box only partly drawn
                // does not count.
                if (!screen.isColour(x, y, 100, 100, 100)) {
                    return false;
                }
            }
        }
        return true;
    };
    // boxCell is four tiles right of and three below the own cell: 576/64 - 5 = 4 and 384/64 - 3 =
    // 3.
    const Point boxCell{576, 384};
    const Point ownCell{320, 192};
    const auto showsBoxUnderPointer = [&] {
        return hero.waitForScreen("a grey box over the cell under the pointer",
                                  [&](const Image& screen) { return boxAt(screen, boxCell); });
    };
    ASSERT_TRUE(hero.movePointer(boxCell.x + 40, boxCell.y + 10));
    EXPECT_TRUE(showsBoxUnderPointer()) << hero.waitFailure();
    // Over the own figure's cell no box is drawn, and the old box must be gone as well.
    ASSERT_TRUE(hero.movePointer(ownCell.x + 30, ownCell.y + 30));
    EXPECT_TRUE(hero.waitForScreen("no grey box, the pointer being over the own figure's cell",
                                   [&](const Image& screen) {
                                       return !boxAt(screen, boxCell) && !boxAt(screen, ownCell);
                                   }))
        << hero.waitFailure();

    // The box is brought back so that the saved screenshot shows it.
    ASSERT_TRUE(hero.movePointer(boxCell.x + 40, boxCell.y + 10));
    ASSERT_TRUE(showsBoxUnderPointer()) << hero.waitFailure();
    EXPECT_TRUE(hero.x().savePng(hero.window(), SCREENSHOT_PATH));
}

}  // namespace
