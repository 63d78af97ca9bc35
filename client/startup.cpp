#include "client/startup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "client/cclient.h"
#include "client/chat_log.h"
#include "client/client_state.h"
#include "client/figures.h"
#include "client/kit/kit.h"
#include "client/own_movement.h"
#include "client/world_drawing.h"
#include "shared/player.h"
#include "shared/random_tile.h"

namespace {

constexpr int ADDRESS_MAX_BYTES = 80;
constexpr int ADDRESS_DOTS = 3;
constexpr int ENTRY_X = 0;
constexpr int ENTRY_Y = 450;

// The most records one frame takes. The server takes at most 1,000 records a
// second from a player, in bursts of up to 100, and relays them: one player
// flooding chat brings about 17 records a frame, all 99 others the client
// shows about 1,650, and walkers and the characters far fewer. A frame that
// keeps up therefore stops because nothing more waits; the bound only keeps a
// frame finite when records have piled up (after a stalled frame, on a slow
// machine), which then go over the next few frames. A taken chat line costs
// about 0.3 us (reads come 64 KiB at once and the log is drawn once, by the
// bottom strip), so a full frame's worth is about 5 ms.
constexpr int RECORDS_PER_FRAME = 16384;

constexpr const char* addressPrompts[] = {
    "サーバーのIPv4アドレスを入力してください",
    "例: 127.0.0.1",
    "Enterキーで決定します",
};

void showBox(const char* text)
{
    MessageBoxA(nullptr, text, "message", MB_ICONINFORMATION);
}

struct Sheet {
    const char* path;
    int count;
    int across;
    int down;
    int* handles;
    const char* failure;
};

// Loads the three sprite sheets and the attack sound in order; the first
// that fails shows its box and stops the rest.
bool loadAssets()
{
    const Sheet sheets[] = {
        {"./map1.png", 480, 30, 16, mapTiles, "Mapグラフィックが読み込みできません。"},
        {"./chara1.png", 12, 3, 4, charaFrames, "Charaグラフィックが読み込みできません。"},
        {"./ken.png", 4, 4, 1, swordFrames, "Kenグラフィックが読み込みできません。"},
    };
    for (const Sheet& sheet : sheets) {
        if (KitLoadTiles(sheet.path, sheet.count, sheet.across, sheet.down, TILE_PIXELS, TILE_PIXELS, sheet.handles,
                         0) == -1) {
            showBox(sheet.failure);
            return false;
        }
    }
    attackSound = KitLoadSound("./p.mp3", 3, -1);
    if (attackSound == -1) {
        showBox("音楽が読み込みできません。");
        return false;
    }
    return true;
}

// Asks for the server's address until an entry holds exactly three dots;
// only the dots are checked. False when the window was closed first.
bool askAddress(char* address)
{
    while (KitPumpMessages() == 0) {
        for (const char* prompt : addressPrompts) {
            AddChatLine(prompt);
        }
        KitAskLine(ENTRY_X, ENTRY_Y, ADDRESS_MAX_BYTES, address, 0);
        if (std::count(address, address + std::strlen(address), '.') == ADDRESS_DOTS) {
            return true;
        }
        AddChatLine("IP値の数が間違っています");
    }
    return false;
}

// One frame a pass, paced by the present, until the window is closed (0),
// the server closes the connection (0) or drawing fails (-1).
int runFrames(CClient& connection, unsigned char* ioBuf)
{
    EnterFrameLoop();
    int scrollX = 0;
    int scrollY = 0;
    while (KitPumpMessages() == 0) {
        if (!TakeWaitingRecords(connection, ioBuf)) {
            showBox("サーバーから切断されました。");
            return 0;
        }

        const ScreenCell cursor = ReadMouseCell();
        const bool keyTaken = HandleOwnInput();
        AdvanceOwnStep(scrollX, scrollY);
        KitClearTarget(nullptr);
        if (DrawWorld(scrollX, scrollY) == -1) {
            showBox("画像が書き込みできません。");
            return -1;
        }
        DrawCursorBox(cursor);
        InterpolateFigures();
        SendOwnRecord(connection, keyTaken, ioBuf);
        ChatStep(connection, ioBuf);
        DrawBottomStrip();
        KitPresent();
        ++frameCounter;
        if (frameCounter > LAST_FRAME_COUNT) {
            frameCounter = 0;
        }
    }
    return 0;
}

// Reads the datagrams waiting, each record dispatched as it is read, until
// none waits, a receive fails or the frame's bound is reached; gives how many
// records were taken. A failed receive (a dropped datagram, or a socket that
// could not be made) ends the reading for this frame, so a failing socket
// costs one call a frame and never holds back the TCP records or the close.
int takeWaitingDatagrams(CClient& connection, unsigned char* ioBuf)
{
    int taken = 0;
    int count = 0;
    while (taken < RECORDS_PER_FRAME && connection.RecvUdp(ioBuf, RECORD_SIZE, count) == RECV_RECORD) {
        ++taken;
        AddChatLine("UDP受信");
        DispatchRecord(ioBuf);
    }
    return taken;
}

}  // namespace

void EnterFrameLoop()
{
    CreateChatInput();
    KitSelectTarget(KIT_SCREEN_BACK);
    chatLogDrawnByFrames = true;
}

// The datagrams waiting first, then the TCP records, each dispatched as it
// is taken, until nothing more waits or the frame has taken
// RECORDS_PER_FRAME; after a failed datagram receive, the datagrams behind it
// wait for the next frame. False once the server has closed the connection;
// the records before the close have been handled.
bool TakeWaitingRecords(CClient& connection, unsigned char* ioBuf)
{
    int taken = takeWaitingDatagrams(connection, ioBuf);
    while (taken < RECORDS_PER_FRAME) {
        int count = 0;
        switch (connection.Recv(ioBuf, RECORD_SIZE, count)) {
        case RECV_NOTHING:
            return true;
        case RECV_CLOSED:
            return false;
        case RECV_RECORD:
            DispatchRecord(ioBuf);
            ++taken;
            break;
        }
    }
    return true;
}

int WinMain()
{
    KitSetAllowSecondInstance(1);
    ChangeWindowMode(1);
    KitSetKeepRunning(1);

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const Tile start = randomWalkableTile();
    myX = start.x;
    myY = start.y;
    myDir = FACE_DOWN;
    moving = 0;

    if (KitStartUp() == -1) {
        showBox("DXlibの初期化エラー");
        return -1;
    }
    KitSetColourKey(0, 0, 0);

    // Lives until the program ends; leaving this scope closes the connection.
    CClient connection;
    unsigned char ioBuf[RECORD_SIZE] = {};
    if (!loadAssets()) {
        return -1;
    }

    char address[ADDRESS_MAX_BYTES + 1] = {};
    if (!askAddress(address)) {
        return 0;
    }
    if (!connection.Connect(address, SERVER_PORT)) {
        showBox("サーバーの接続に失敗しました。");
        return -1;
    }
    AddChatLine("接続しました");
    return runFrames(connection, ioBuf);
}
