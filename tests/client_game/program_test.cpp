/*
 * Runs WinMain end to end against fakeKit and, in most tests, a StandInServer. It covers start-up
 * and asset loading, the address-entry passes, the TCP connection, the frame loop and the failure
 * boxes. fakeKit records each call as a string and runs the onPump and onPresent callbacks. Tests
 * use these hooks to play the server, move the figure, or sample client state mid-frame, all on
 * the client's own thread. The address entry pumps once per pass, so after one pass framePump
 * numbers the frames from 1. Once fakeKit's pump budget runs out the window closes and WinMain
 * returns 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "client/kit/kit.h"
#include "client/startup.h"
#include "client_game_fixture.h"
#include "shared/world_map.h"
#include "support/descriptor_room.h"
#include "support/stand_in_server.h"
#include "unmade_socket_receives.h"

namespace {

Player chatText(const char* text)
{
    Player record{};
    record.type = MSG_CHAT_TEXT;
    // The record starts zeroed and at most size - 1 characters are copied, so text always stays
    // terminated.
    std::strncpy(record.text, text, sizeof record.text - 1);
    return record;
}

// The calls of start-up, address entry and the frame loop's frame, without
// the drawing in between.
std::vector<std::string> lifeCalls()
{
    // Only these calls are kept, so input polling and drawing between pumps and presents do not
    // disturb the expected sequences.
    static const char* const names[] = {
        "KitSetAllowSecondInstance", "ChangeWindowMode", "KitSetKeepRunning", "KitStartUp", "KitSetColourKey",
        "KitLoadTiles", "KitLoadSound", "KitPumpMessages", "KitAskLine", "KitNewInputLine",
        "KitActivateInputLine", "KitSelectTarget", "KitPresent", "MessageBoxA",
    };
    std::vector<std::string> calls;
    for (const std::string& call : fakeKit.calls) {
        // The name is everything before '(', so "KitPresent()" matches "KitPresent".
        const std::string name = call.substr(0, call.find('('));
        if (std::find(std::begin(names), std::end(names), name) != std::end(names)) {
            calls.push_back(call);
        }
    }
    return calls;
}

// The three lines logged at the start of every address-entry pass, in this order.
const std::vector<std::string> PROMPTS = {
    "サーバーのIPv4アドレスを入力してください",
    "例: 127.0.0.1",
    "Enterキーで決定します",
};

class ProgramTest : public ClientGameTest {
protected:
    // Lets the frame loop run the given number of frames, then closes the
    // window; each pass of the address entry takes one pump first.
    static void closeWindowAfterFrames(int frames, int entryPasses = 1)
    {
        // For example, closeWindowAfterFrames(2) allows 3 pumps: one for the entry and two frames.
        // The pump after them reports the close, which is the trailing KitPumpMessages in the
        // first test's expected calls.
        fakeKit.pumpsBeforeClose = entryPasses + frames;
    }

    // The frame loop's pumps so far, for callbacks that count every pump in
    // `pumps` and give one pass to the address entry.
    int framePump() const { return pumps - 1; }

    // A stand-in server on the port the client connects to, worked by hand
    // from the kit's pump and present callbacks, on the client's own thread.
    void startServer(DatagramPort datagramPort = DatagramPort::Held)
    {
        // When ready() is false the test is marked failed but goes on, and later server calls show
        // the effect.
        server.emplace(datagramPort);
        if (!server->ready()) {
            ADD_FAILURE() << "port 9850 is taken by another process";
        }
    }

    // The pump callback's first step, which counts the pump: leaves the
    // client room for its TCP socket alone from the address entry on, so that
    // its datagram socket cannot be made, then gives the room back and accepts
    // the connection at the first frame's pump. datagramSocket is then the
    // client's datagram socket, -1 when it has none. False, and the window
    // closes, once the test has failed: the callback then does nothing more.
    bool pumpWithoutDatagramSocket()
    {
        ++pumps;
        connectWithoutDatagramSocket();
        // An ASSERT failing inside connectWithoutDatagramSocket only returns from that helper, so
        // HasFatalFailure is what lets the callback notice it.
        if (HasFatalFailure()) {
            fakeKit.pumpsBeforeClose = 0;
            return false;
        }
        return true;
    }

    // Counts every pump the callback sees, the address entry's included.
    int pumps = 0;
    std::optional<StandInServer> server;
    // Filled in at the first frame's pump.
    int datagramSocket = 0;

private:
    void connectWithoutDatagramSocket()
    {
        // At the first pump, during address entry, the process is left room for just the client's
        // TCP socket.
        if (pumps == 1) {
            descriptorRoom.emplace(1);
            ASSERT_TRUE(descriptorRoom->set());
        }
        // At the first frame's pump the room is given back, the client's datagram socket is read
        // through the server, and the connection is accepted.
        if (framePump() == 1) {
            descriptorRoom->restore();
            datagramSocket = server->clientDatagramSocket();
            ASSERT_TRUE(server->acceptClient());
        }
    }

    std::optional<DescriptorRoom> descriptorRoom;
};

TEST_F(ProgramTest, StartsUpInOrderConnectsAndRunsFramesUntilTheWindowCloses)
{
    startServer();
    fakeKit.askLineAnswers = {"127.0.0.1"};
    closeWindowAfterFrames(2);

    EXPECT_EQ(WinMain(), 0);

    const std::string input = std::to_string(chatInput);
    // All assets load before the address is asked for. After the entry the client selects the
    // screen target (-2) and then alternates pump and present until the closing pump.
    const std::vector<std::string> expected = {
        "KitSetAllowSecondInstance(1)",
        "ChangeWindowMode(1)",
        "KitSetKeepRunning(1)",
        "KitStartUp()",
        "KitSetColourKey(0,0,0)",
        "KitLoadTiles(\"./map1.png\",480,30,16,64,64,0)",
        "KitLoadTiles(\"./chara1.png\",12,3,4,64,64,0)",
        "KitLoadTiles(\"./ken.png\",4,4,1,64,64,0)",
        "KitLoadSound(\"./p.mp3\",3,-1)",
        "KitPumpMessages()",
        "KitAskLine(0,450,80,0)",
        "KitNewInputLine(80,0,0,0,0)",
        "KitActivateInputLine(" + input + ")",
        "KitSelectTarget(-2)",
        "KitPumpMessages()",
        "KitPresent()",
        "KitPumpMessages()",
        "KitPresent()",
        "KitPumpMessages()",
    };
    EXPECT_EQ(lifeCalls(), expected);
    EXPECT_TRUE(fakeKit.messageBoxes.empty());

    std::vector<std::string> logged = PROMPTS;
    logged.push_back("接続しました");
    EXPECT_EQ(loggedLines(), logged);

    // The random start tile lies in rows 2 to 41, is walkable, and faces down.
    EXPECT_GE(myY, 2);
    EXPECT_LE(myY, 41);
    EXPECT_TRUE(isWalkable(myX, myY));
    EXPECT_EQ(myDir, FACE_DOWN);

    // The connection made during the run is still waiting to be accepted here, and clientClosed
    // shows WinMain closed it when it left.
    ASSERT_TRUE(server->acceptClient());
    EXPECT_TRUE(server->clientClosed()) << "leaving closes the connection";
}

TEST_F(ProgramTest, AFrameRunsItsStepsInOrder)
{
    startServer();
    fakeKit.askLineAnswers = {"127.0.0.1"};
    closeWindowAfterFrames(12);
    std::vector<int> countersAtPresent;
    fakeKit.onPresent = [&countersAtPresent] { countersAtPresent.push_back(frameCounter); };

    ASSERT_EQ(WinMain(), 0);

    // The counter is read at present and moved on after it, wrapping after 10. The twelfth present
    // sees 0, which leaves the counter at 1 once WinMain returns.
    EXPECT_EQ(countersAtPresent, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
    EXPECT_EQ(frameCounter, 1);

    // The calls of the first frame, from its pump to its present.
    const auto selectBack = std::find(fakeKit.calls.begin(), fakeKit.calls.end(), "KitSelectTarget(-2)");
    // The first frame begins at the first pump after the target is selected back.
    const auto frameStart = std::find(selectBack, fakeKit.calls.end(), "KitPumpMessages()");
    const auto frameEnd = std::find(frameStart, fakeKit.calls.end(), "KitPresent()");
    ASSERT_NE(frameEnd, fakeKit.calls.end());
    const std::vector<std::string> frame(frameStart, frameEnd + 1);
    const std::string input = std::to_string(chatInput);
    // Prefixes in the order a frame must reach them: input first, then the world drawing, then the
    // chat line and input mode, then present.
    const std::string markers[] = {
        "KitPumpMessages()",
        "KitMousePosition()",
        "KitReadPad(4097)",
        "KitKeyDown(15)",
        "KitClearTarget(null)",
        "KitDrawImage(",
        "KitDrawRect(0,0,64,64,6579300,1)",
        "KitInputLineState(" + input + ")",
        "KitDrawRect(0,450,640,480,0,1)",
        "KitDrawInputLine(0,450," + input + ")",
        "KitDrawInputMode(640,480)",
        "KitPresent()",
    };
    auto at = frame.begin();
    for (const std::string& marker : markers) {
        // Each search starts at the previous match, so a marker that appears only before its
        // predecessor fails.
        at = std::find_if(at, frame.end(), [&marker](const std::string& call) { return call.starts_with(marker); });
        ASSERT_NE(at, frame.end()) << marker << " missing or out of order";
    }
}

TEST_F(ProgramTest, AStepGoesToTheServerNamingTheTileItLeaves)
{
    startServer();
    fakeKit.askLineAnswers = {"127.0.0.1"};
    closeWindowAfterFrames(3);
    struct Step {
        int padBit;
        int dx;
        int dy;
        std::int32_t type;
        std::int32_t dir;
    };
    const Step steps[] = {
        {KIT_PAD_RIGHT, 1, 0, MSG_RIGHT, FACE_RIGHT},
        {KIT_PAD_LEFT, -1, 0, MSG_LEFT, FACE_LEFT},
        {KIT_PAD_DOWN, 0, 1, MSG_DOWN, FACE_DOWN},
        {KIT_PAD_UP, 0, -1, MSG_UP, FACE_UP},
    };
    const Step* taken = nullptr;
    int startX = 0;
    int startY = 0;
    // At the first frame's pump the callback holds the pad bit of the first direction whose
    // neighbour is walkable. taken stops later directions from replacing it.
    fakeKit.onPump = [&] {
        ++pumps;
        if (framePump() == 1) {
            startX = myX;
            startY = myY;
            for (const Step& step : steps) {
                if (taken == nullptr && isWalkable(myX + step.dx, myY + step.dy)) {
                    taken = &step;
                    fakeKit.padBits = step.padBit;
                }
            }
        }
    };

    ASSERT_EQ(WinMain(), 0);

    ASSERT_NE(taken, nullptr) << "the start tile has a walkable neighbour";
    // The record is read after WinMain returns. It names the tile left behind and id 0, since
    // there is no login.
    ASSERT_TRUE(server->acceptClient());
    Player record{};
    ASSERT_TRUE(server->receiveRecord(record));
    EXPECT_EQ(record.type, taken->type);
    EXPECT_EQ(record.dir, taken->dir);
    EXPECT_EQ(record.x, startX);
    EXPECT_EQ(record.y, startY);
    EXPECT_EQ(record.id, 0);
}

TEST_F(ProgramTest, EachStartUpFailureShowsItsBoxAndEndsWithMinusOne)
{
    struct Case {
        const char* operation;
        int nth;
        const char* box;
        std::size_t sheetsTried;
        std::size_t soundsTried;
    };
    // sheetsTried and soundsTried count the loads attempted, the failing one included. For
    // example, failing the third KitLoadTiles means three sheets were tried and no sound.
    const Case cases[] = {
        {"KitStartUp", 1, "DXlibの初期化エラー", 0, 0},
        {"KitLoadTiles", 1, "Mapグラフィックが読み込みできません。", 1, 0},
        {"KitLoadTiles", 2, "Charaグラフィックが読み込みできません。", 2, 0},
        {"KitLoadTiles", 3, "Kenグラフィックが読み込みできません。", 3, 0},
        {"KitLoadSound", 1, "音楽が読み込みできません。", 3, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        fakeKit.askLineAnswers = {"127.0.0.1"};
        fakeKit.fail(c.operation, c.nth);

        EXPECT_EQ(WinMain(), -1) << c.box;
        EXPECT_EQ(fakeKit.messageBoxes, std::vector<std::string>{c.box});
        EXPECT_EQ(fakeKit.callsNamed("KitLoadTiles").size(), c.sheetsTried) << c.box;
        EXPECT_EQ(fakeKit.callsNamed("KitLoadSound").size(), c.soundsTried) << c.box;
        // A start-up failure ends the run before the address is ever asked for.
        EXPECT_TRUE(fakeKit.callsNamed("KitAskLine").empty());
        // The colour key is set only after KitStartUp succeeds.
        EXPECT_EQ(fakeKit.callsNamed("KitSetColourKey").size(), std::string(c.operation) == "KitStartUp" ? 0u : 1u);
    }
}

TEST_F(ProgramTest, AFailedConnectionShowsTwoBoxesAndEndsWithMinusOne)
{
    // Nothing listens on the port; letters between the dots do not convert.
    for (const char* address : {"127.0.0.1", "a.b.c.d"}) {
        SetUp();
        fakeKit.askLineAnswers = {address};
        EXPECT_EQ(WinMain(), -1) << address;
        EXPECT_EQ(fakeKit.messageBoxes,
                  (std::vector<std::string>{"サーバに接続できません。", "サーバーの接続に失敗しました。"}));
        EXPECT_EQ(loggedLines(), PROMPTS);
        // The frame loop is never reached, so the screen target is never selected back.
        EXPECT_TRUE(fakeKit.callsNamed("KitSelectTarget").empty());
    }
}

TEST_F(ProgramTest, AnAddressWithoutExactlyThreeDotsIsAskedForAgain)
{
    startServer();
    // Five numbers and then three numbers are both refused; the third answer connects.
    fakeKit.askLineAnswers = {"192.168.100.200.5", "127.0.0", "127.0.0.1"};
    closeWindowAfterFrames(1, 3);

    EXPECT_EQ(WinMain(), 0);

    EXPECT_EQ(fakeKit.callsNamed("KitAskLine").size(), 3u);
    std::vector<std::string> logged;
    for (int pass = 0; pass < 3; ++pass) {
        logged.insert(logged.end(), PROMPTS.begin(), PROMPTS.end());
        // Each refused pass logs the prompts and then the wrong-count line; the last pass ends
        // with the connected line instead.
        logged.push_back(pass < 2 ? "IP値の数が間違っています" : "接続しました");
    }
    EXPECT_EQ(loggedLines(), logged);
    EXPECT_TRUE(server->acceptClient());
    EXPECT_TRUE(fakeKit.messageBoxes.empty());
}

TEST_F(ProgramTest, AWindowClosedDuringTheAddressEntryEndsWithoutConnecting)
{
    // In both lists the entry runs out of answers before it gets a usable address.
    const std::vector<std::deque<std::string>> answerLists = {{}, {"1.2"}};
    for (const std::deque<std::string>& answers : answerLists) {
        SetUp();
        startServer();
        fakeKit.askLineAnswers = answers;

        EXPECT_EQ(WinMain(), 0);

        EXPECT_TRUE(fakeKit.messageBoxes.empty());
        EXPECT_FALSE(server->connectionWaiting()) << "no connection was tried";
        EXPECT_TRUE(fakeKit.callsNamed("KitSelectTarget").empty());
        const std::vector<std::string> logged = loggedLines();
        EXPECT_EQ(std::count(logged.begin(), logged.end(), "接続しました"), 0);
    }
}

// The kit's call that draws a log line in white in the given row.
std::string whiteLogRow(int row, const std::string& text)
{
    // Each log row is 16 pixels tall.
    return "KitDrawText(0," + std::to_string(16 * row) + ",\"" + text + "\",16777215,0)";
}

TEST_F(ProgramTest, AddressEntryLinesAreDrawnAtOnceAndAFramesReceivedLinesBeforeItsPresent)
{
    startServer();
    // Two entry passes, so pump 3 is the first frame's pump.
    fakeKit.askLineAnswers = {"1.2", "127.0.0.1"};
    closeWindowAfterFrames(1, 2);
    fakeKit.onPump = [&] {
        ++pumps;
        if (pumps == 3) {
            ASSERT_TRUE(server->acceptClient());
            ASSERT_TRUE(server->sendRecord(chatText("hello")));
            ASSERT_TRUE(server->clientHasAllSent());
        }
    };

    ASSERT_EQ(WinMain(), 0);

    const std::vector<std::string>& calls = fakeKit.calls;
    const auto firstEntry = std::find(calls.begin(), calls.end(), "KitAskLine(0,450,80,0)");
    const auto secondEntry = std::find(firstEntry + 1, calls.end(), "KitAskLine(0,450,80,0)");
    const auto selectBack = std::find(calls.begin(), calls.end(), "KitSelectTarget(-2)");
    const auto frameClear = std::find(selectBack, calls.end(), "KitClearTarget(null)");
    const auto present = std::find(frameClear, calls.end(), "KitPresent()");
    ASSERT_NE(present, calls.end());
    const auto drawnBetween = [](auto from, auto to, const std::string& draw) {
        return std::find(from, to, draw) != to;
    };
    // The first pass draws its prompts in rows 1 to 3 before its KitAskLine, and the wrong-count
    // line in row 4. The second pass uses rows 5 to 7, the connected line is row 8, and the
    // received line is row 9. So entry lines are drawn as soon as they are logged.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(drawnBetween(calls.begin(), firstEntry, whiteLogRow(1 + i, PROMPTS[i]))) << PROMPTS[i];
        EXPECT_TRUE(drawnBetween(firstEntry, secondEntry, whiteLogRow(5 + i, PROMPTS[i]))) << PROMPTS[i];
    }
    EXPECT_TRUE(drawnBetween(firstEntry, secondEntry, whiteLogRow(4, "IP値の数が間違っています")));
    EXPECT_TRUE(drawnBetween(secondEntry, selectBack, whiteLogRow(8, "接続しました")));
    EXPECT_TRUE(drawnBetween(frameClear, present, whiteLogRow(9, "hello")));
}

TEST_F(ProgramTest, AFrameTakesEveryRecordWaitingInArrivalOrder)
{
    startServer();
    fakeKit.askLineAnswers = {"127.0.0.1"};
    closeWindowAfterFrames(1);
    fakeKit.onPump = [&] {
        ++pumps;
        if (framePump() == 1) {
            ASSERT_TRUE(server->acceptClient());
            // SLOT_COUNT NPC records plus two chat lines, all waiting before the client's first
            // frame.
            for (int npc = 0; npc < SLOT_COUNT; ++npc) {
                Player record{};
                record.type = MSG_NPC;
                record.npcId = npc;
                // Spreads the NPCs over columns 2 to 41 in row 5.
                record.x = npc % 40 + 2;
                record.y = 5;
                ASSERT_TRUE(server->sendRecord(record));
            }
            ASSERT_TRUE(server->sendRecord(chatText("first")));
            ASSERT_TRUE(server->sendRecord(chatText("second")));
            ASSERT_TRUE(server->clientHasAllSent());
        }
    };
    long npcsShown = 0;
    std::vector<std::string> logged;
    // Sampled at present, so the state reflects only what the first frame took.
    fakeKit.onPresent = [&] {
        npcsShown =
            std::count_if(std::begin(npcSlots), std::end(npcSlots), [](const Chara& slot) { return slot.used != 0; });
        logged = loggedLines();
    };

    ASSERT_EQ(WinMain(), 0);

    EXPECT_EQ(npcsShown, SLOT_COUNT);
    EXPECT_EQ(npcSlots[SLOT_COUNT - 1].targetX, (SLOT_COUNT - 1) % 40 + 2);
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(logged.end() - 2, logged.end()), (std::vector<std::string>{"first", "second"}));
}

TEST_F(ProgramTest, AStepAndAChatLineOfOneFrameGoOutStepFirstFromTheSameTile)
{
    startServer();
    fakeKit.askLineAnswers = {"127.0.0.1"};
    closeWindowAfterFrames(2);
    int startX = 0;
    int startY = 0;
    fakeKit.onPump = [&] {
        ++pumps;
        if (framePump() == 1) {
            // A tile whose right neighbour is walkable, so the step is taken
            // wherever the random start put the figure.
            startY = 2;
            startX = 1;
            // Searches row 2 from column 1 for a walkable tile with a walkable right-hand
            // neighbour.
            while (!(isWalkable(startX, startY) && isWalkable(startX + 1, startY))) {
                ++startX;
            }
            myX = startX;
            myY = startY;
            fakeKit.padBits = KIT_PAD_RIGHT;
            // The step and the finished chat line fall in the same frame.
            fakeKit.finishLine(chatInput, "hi");
        }
    };

    ASSERT_EQ(WinMain(), 0);

    const std::int32_t facing = FACE_RIGHT;
    ASSERT_TRUE(server->acceptClient());
    Player step{};
    Player chat{};
    ASSERT_TRUE(server->receiveRecord(step));
    ASSERT_TRUE(server->receiveRecord(chat));
    EXPECT_EQ(step.type, MSG_RIGHT);
    EXPECT_EQ(chat.type, MSG_CHAT);
    EXPECT_STREQ(chat.text, "hi");
    // Both records carry the tile and facing from before the step.
    for (const Player* record : {&step, &chat}) {
        EXPECT_EQ(record->x, startX);
        EXPECT_EQ(record->y, startY);
        EXPECT_EQ(record->dir, facing);
    }
}

TEST_F(ProgramTest, EveryDatagramWaitingIsHandledBeforeTheRecordsWaitingBesideThemInOneFrame)
{
    // With the datagram port free the client's socket is bound to the
    // server's address and port, the only place the server's datagrams
    // come from.
    startServer(DatagramPort::Free);
    fakeKit.askLineAnswers = {"127.0.0.1"};
    closeWindowAfterFrames(3);
    std::vector<std::vector<std::string>> logAtPresent;
    fakeKit.onPump = [&] {
        ++pumps;
        if (framePump() == 1) {
            ASSERT_TRUE(server->acceptClient());
            const auto sendDatagram = [&](const char* text) {
                const Player record = chatText(text);
                return server->sendDatagram(&record, sizeof record);
            };
            ASSERT_TRUE(server->sendRecord(chatText("tcp 1")));
            ASSERT_TRUE(sendDatagram("udp 1"));
            ASSERT_TRUE(server->sendRecord(chatText("tcp 2")));
            ASSERT_TRUE(sendDatagram("udp 2"));
            ASSERT_TRUE(server->clientHasAllSent());
        }
    };
    fakeKit.onPresent = [&] { logAtPresent.push_back(loggedLines()); };

    ASSERT_EQ(WinMain(), 0);

    ASSERT_EQ(logAtPresent.size(), 3u);
    const std::vector<std::string> connected = {PROMPTS[0], PROMPTS[1], PROMPTS[2], "接続しました"};
    std::vector<std::string> first = connected;
    // Both datagrams come first, each after its own receipt line, and then the TCP records in the
    // order sent. All of them arrive in the first frame, and the later frames add nothing.
    first.insert(first.end(), {"UDP受信", "udp 1", "UDP受信", "udp 2", "tcp 1", "tcp 2"});
    EXPECT_EQ(logAtPresent[0], first);
    EXPECT_EQ(logAtPresent[1], first);
    EXPECT_EQ(logAtPresent[2], first);
}

TEST_F(ProgramTest, TheServerClosingTheConnectionShowsItsBoxBeforeTheFrameIsDrawn)
{
    startServer();
    fakeKit.askLineAnswers = {"127.0.0.1"};
    fakeKit.onPump = [&] {
        ++pumps;
        if (framePump() == 2) {
            ASSERT_TRUE(server->acceptClient());
            // Records that came before the close are handled in the same frame.
            ASSERT_TRUE(server->sendRecord(chatText("one")));
            ASSERT_TRUE(server->sendRecord(chatText("two")));
            server->closeConnection();
        }
        // Guards against a client that never notices the close by ending the run anyway.
        if (framePump() > 1000) {
            fakeKit.pumpsBeforeClose = 0;
        }
    };

    EXPECT_EQ(WinMain(), 0);

    EXPECT_EQ(fakeKit.messageBoxes, std::vector<std::string>{"サーバーから切断されました。"});
    const auto lastPump = std::find(fakeKit.calls.rbegin(), fakeKit.calls.rend(), "KitPumpMessages()");
    ASSERT_NE(lastPump, fakeKit.calls.rend());
    // The calls after the last pump, in reverse order. No KitClearTarget among them means the box
    // came before that frame was drawn.
    const std::vector<std::string> after(fakeKit.calls.rbegin(), lastPump);
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& call) { return call.starts_with("KitClearTarget("); }),
              0);
    // The loop ended at the same pump that delivered the close.
    EXPECT_EQ(framePump(), 2);
    const std::vector<std::string> logged = loggedLines();
    EXPECT_EQ(std::vector<std::string>(logged.end() - 2, logged.end()), (std::vector<std::string>{"one", "two"}));
}

TEST_F(ProgramTest, ADatagramSocketThatCouldNotBeMadeHoldsBackNeitherARecordNorTheClose)
{
    startServer();
    fakeKit.askLineAnswers = {"127.0.0.1"};
    fakeKit.onPump = [&] {
        if (!pumpWithoutDatagramSocket()) {
            return;
        }
        if (framePump() == 1) {
            ASSERT_TRUE(server->sendRecord(chatText("hello")));
            server->closeConnection();
        }
        if (framePump() > 1000) {
            fakeKit.pumpsBeforeClose = 0;
        }
    };

    EXPECT_EQ(WinMain(), 0);

    // -1 shows the client had no datagram socket for this run.
    EXPECT_EQ(datagramSocket, -1) << "the client made its datagram socket";
    EXPECT_EQ(fakeKit.messageBoxes, std::vector<std::string>{"サーバーから切断されました。"});
    EXPECT_EQ(framePump(), 1) << "the record and the close are taken in the frame they arrive";
    const std::vector<std::string> logged = loggedLines();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "hello");
}

TEST_F(ProgramTest, ADatagramSocketThatCouldNotBeMadeIsTriedOnceAFrameWhileTheRecordsComeByTcp)
{
    startServer();
    fakeKit.askLineAnswers = {"127.0.0.1"};
    constexpr int FRAMES = 30;
    closeWindowAfterFrames(FRAMES);
    int receivesBefore = 0;
    std::vector<int> receivesEachFrame;
    std::vector<std::string> newestLineEachFrame;
    fakeKit.onPump = [&] {
        if (!pumpWithoutDatagramSocket()) {
            return;
        }
        if (framePump() >= 1) {
            // Before each frame the server sends "line N", with N the frame number, and waits
            // until the client can read it.
            ASSERT_TRUE(server->sendRecord(chatText(("line " + std::to_string(framePump())).c_str())));
            ASSERT_TRUE(server->clientHasAllSent());
            // Starts the count of receive attempts on the missing datagram socket afresh for this
            // frame.
            receivesBefore = unmadeSocketReceives();
        }
    };
    fakeKit.onPresent = [&] {
        receivesEachFrame.push_back(unmadeSocketReceives() - receivesBefore);
        // Reads the chatLog entry at chatLineCount as the newest line.
        newestLineEachFrame.emplace_back(chatLog[chatLineCount]);
    };

    EXPECT_EQ(WinMain(), 0);

    EXPECT_EQ(datagramSocket, -1) << "the client made its datagram socket";
    // Exactly one receive attempt on the missing socket per frame, across all 30 frames.
    EXPECT_EQ(receivesEachFrame, std::vector<int>(FRAMES, 1));
    std::vector<std::string> sent;
    for (int frame = 1; frame <= FRAMES; ++frame) {
        sent.push_back("line " + std::to_string(frame));
    }
    EXPECT_EQ(newestLineEachFrame, sent) << "each frame takes the record sent before it";
    EXPECT_TRUE(fakeKit.messageBoxes.empty());
}

TEST_F(ProgramTest, AFailedWorldDrawingShowsBothBoxesAndClosesTheConnection)
{
    startServer();
    fakeKit.askLineAnswers = {"127.0.0.1"};
    // Fails the first KitDrawImage, so the first frame's world drawing fails.
    fakeKit.fail("KitDrawImage");

    EXPECT_EQ(WinMain(), -1);

    EXPECT_EQ(fakeKit.messageBoxes, (std::vector<std::string>{"画像が書き込みできません。グラフィックエラー1",
                                                               "画像が書き込みできません。"}));
    EXPECT_EQ(fakeKit.callsNamed("KitDrawImage").size(), 1u);
    // The failing frame is never presented.
    EXPECT_TRUE(fakeKit.callsNamed("KitPresent").empty());
    ASSERT_TRUE(server->acceptClient());
    EXPECT_TRUE(server->clientClosed());
}

}  // namespace
