/*
 * Tests DispatchRecord, which takes one Player record and changes, according to its type, the
 * player and non-player slot tables, the own figure's globals and the chat log. makeRecord fills
 * the bytes a message does not use with junk. dispatch copies the record into a buffer of exactly
 * RECORD_SIZE bytes. capture takes a Snapshot of every slot and of the own state, and the table
 * test compares it with the state before plus each case's change. Chara gets operator== and
 * PrintTo at global scope so that gtest can find them for slot comparisons. The fixture resets the
 * kit, log, client state and figure tables.
 */
#include "client/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "client/chat_log.h"
#include "client/client_state.h"
#include "client/kit/kit_fake/fake_kit.h"

// Compares every field, so a stray write to any field of a slot fails the comparison.
bool operator==(const Chara& a, const Chara& b)
{
    return a.id == b.id && a.life == b.life && a.targetX == b.targetX && a.targetY == b.targetY &&
           a.posX == b.posX && a.posY == b.posY && a.dir == b.dir && a.attackFrame == b.attackFrame &&
           a.used == b.used;
}

// gtest finds this through argument-dependent lookup and prints failing slots field by field.
void PrintTo(const Chara& c, std::ostream* out)
{
    *out << "{id " << c.id << ", life " << c.life << ", target " << c.targetX << "," << c.targetY << ", pos "
         << c.posX << "," << c.posY << ", dir " << c.dir << ", attackFrame " << c.attackFrame << ", used "
         << c.used << "}";
}

namespace {

using Lines = std::vector<std::string>;

// Cases use designated initializers, so any field a message does not name stays 0.
struct Fields {
    std::int32_t id = 0;
    std::int32_t npcId = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t life = 0;
    std::int32_t dir = 0;
    std::string text = {};  // 81 bytes or more: the field gets 81 bytes and no zero byte
};

Player makeRecord(std::int32_t type, const Fields& fields)
{
    Player record;
    std::memset(&record, 0x5A, sizeof record);  // words a message does not use hold junk
    record.id = fields.id;
    record.npcId = fields.npcId;
    record.type = type;
    record.x = fields.x;
    record.y = fields.y;
    record.life = fields.life;
    record.dir = fields.dir;
    // Caps the copy at the field's size. With 81 bytes of 'x' the field is full and has no
    // terminator, and the log row still holds only 80 of them.
    const std::size_t length = std::min(fields.text.size(), TEXT_SIZE);
    std::memcpy(record.text, fields.text.data(), length);
    // A terminator is written only when there is room for it after the text.
    if (length < TEXT_SIZE) {
        record.text[length] = '\0';
    }
    return record;
}

// Dispatches from a buffer of exactly 128 bytes, so reading past it is caught.
void dispatch(const Player& record)
{
    // Sized to the record alone, so that any read past it falls outside the buffer.
    std::vector<unsigned char> ioBuf(RECORD_SIZE);
    std::memcpy(ioBuf.data(), &record, RECORD_SIZE);
    DispatchRecord(ioBuf.data());
}

// The lines logged since the log was reset (fewer than 20).
Lines loggedLines()
{
    Lines lines;
    // Starts at row 1 because the log fills from row 1; row 0 stays empty until it scrolls.
    for (int i = 1; i <= chatLineCount; ++i) {
        lines.emplace_back(chatLog[i]);
    }
    return lines;
}

// The own figure's globals that a dispatch may change; the defaulted == compares all of them.
struct OwnState {
    std::int32_t id;
    int life;
    int x;
    int y;
    int dir;
    int moving;
    int stepCount;
    int attackState;
    bool operator==(const OwnState&) const = default;
};

void PrintTo(const OwnState& s, std::ostream* out)
{
    *out << "{id " << s.id << ", life " << s.life << ", tile " << s.x << "," << s.y << ", dir " << s.dir
         << ", moving " << s.moving << ", stepCount " << s.stepCount << ", attackState " << s.attackState << "}";
}

struct Snapshot {
    std::vector<Chara> players;
    std::vector<Chara> npcs;
    OwnState own;
};

Snapshot capture()
{
    // Copies the tables, so later dispatches do not change a snapshot already taken.
    return {{std::begin(playerSlots), std::end(playerSlots)},
            {std::begin(npcSlots), std::end(npcSlots)},
            {myRecord.id, myLife, myX, myY, myDir, moving, stepCount, attackState}};
}

void expectState(const Snapshot& expected)
{
    const Snapshot actual = capture();
    // Slot by slot, so that a failure names the slot that differs.
    for (int i = 0; i < SLOT_COUNT; ++i) {
        EXPECT_EQ(actual.players[static_cast<std::size_t>(i)], expected.players[static_cast<std::size_t>(i)])
            << "player slot " << i;
        EXPECT_EQ(actual.npcs[static_cast<std::size_t>(i)], expected.npcs[static_cast<std::size_t>(i)])
            << "npc slot " << i;
    }
    EXPECT_EQ(actual.own, expected.own);
}

constexpr std::int32_t OWN_ID = 7;

class Dispatch : public testing::Test {
protected:
    void SetUp() override
    {
        ResetFakeKit();
        ResetChatLog();
        ResetClientState();
        ResetFigureTables();
    }

    // Own id known, two other players and one non-player character shown.
    static void setUpWorld()
    {
        myRecord.id = OWN_ID;
        myX = 10;
        myY = 11;
        myDir = FACE_LEFT;
        // The fields are id, life, target tile, drawn position, facing, attack frame and used.
        // Slot 1's fractional drawn position shows whether a dispatch overwrites it.
        playerSlots[0] = {20, 3, 4, 5, 4.0, 5.0, FACE_LEFT, 0, 1};
        playerSlots[1] = {21, 2, 6, 7, 6.5, 7.25, FACE_UP, 5, 1};
        npcSlots[0] = {30, 0, 8, 9, 8.0, 9.0, FACE_DOWN, 0, 1};
    }
};

TEST_F(Dispatch, EachCodeActsOnItsOwnWordsOnly)
{
    // change edits a copy of the state before the dispatch into the state expected after it.
    struct Case {
        const char* name;
        Player record;
        std::function<void(Snapshot&)> change;  // applied to the state before
        Lines logs;
    };
    const auto nothing = [](Snapshot&) {};
    // A new slot gets its tile as both target and drawn position. Its facing is FACE_DOWN whatever
    // the record carries, because nothing sets it and the table reset left it that way.
    const Case cases[] = {
        {"list takes the lowest free slot on the record's tile",
         makeRecord(MSG_LIST, {.id = 22, .x = 12, .y = 13, .life = 4, .dir = FACE_UP}),
         [](Snapshot& s) { s.players[2] = {22, 4, 12, 13, 12.0, 13.0, FACE_DOWN, 0, 1}; }, {"LIST受信"}},
        {"list of the own id", makeRecord(MSG_LIST, {.id = OWN_ID, .x = 12, .y = 13}), nothing, {}},
        {"npc takes a slot for its npcId, whatever its id",
         makeRecord(MSG_NPC, {.id = OWN_ID, .npcId = 31, .x = 14, .y = 15, .life = 1, .dir = FACE_RIGHT}),
         [](Snapshot& s) { s.npcs[1] = {31, 1, 14, 15, 14.0, 15.0, FACE_DOWN, 0, 1}; }, {}},
        {"another player's login", makeRecord(MSG_LOGIN, {.id = 23, .x = 16, .y = 17, .life = 0, .dir = 9}),
         [](Snapshot& s) { s.players[2] = {23, 0, 16, 17, 16.0, 17.0, FACE_DOWN, 0, 1}; }, {"ログインしてきました"}},
        {"logout frees the slot and keeps its fields", makeRecord(MSG_LOGOUT, {.id = 20}),
         [](Snapshot& s) { s.players[0].used = 0; }, {"ログアウトしました"}},
        {"logout of an unknown id only logs", makeRecord(MSG_LOGOUT, {.id = 99}), nothing, {"ログアウトしました"}},
        {"move sets the target and facing, not the drawn position or life",
         makeRecord(MSG_MOVE, {.id = 21, .x = 7, .y = 8, .life = 50, .dir = FACE_RIGHT}),
         [](Snapshot& s) {
             // Only the target and the facing change; the drawn position and life stay, and the
             // figure glides there later.
             s.players[1].targetX = 7;
             s.players[1].targetY = 8;
             s.players[1].dir = FACE_RIGHT;
         },
         {}},
        {"echo of the own move", makeRecord(MSG_MOVE, {.id = OWN_ID, .x = 1, .y = 1, .dir = FACE_UP}), nothing, {}},
        {"move of an unknown id", makeRecord(MSG_MOVE, {.id = 99, .x = 1, .y = 1}), nothing, {}},
        {"npc move by npcId", makeRecord(MSG_NPC_MOVE, {.id = 20, .npcId = 30, .x = 9, .y = 10, .life = 8, .dir = 3}),
         [](Snapshot& s) {
             // The slot is found by npcId 30, not by id 20, which belongs to a player. The facing
             // is stored as FACE_LEFT for a record direction of 3.
             s.npcs[0].targetX = 9;
             s.npcs[0].targetY = 10;
             s.npcs[0].dir = FACE_LEFT;
         },
         {}},
        {"chat text", makeRecord(MSG_CHAT_TEXT, {.id = 20, .text = "やあ、元気？"}), nothing, {"やあ、元気？"}},
        {"empty chat text", makeRecord(MSG_CHAT_TEXT, {.id = OWN_ID, .text = ""}), nothing, {""}},
        {"chat text with no zero byte", makeRecord(MSG_CHAT_TEXT, {.text = std::string(81, 'x')}), nothing,
         {std::string(80, 'x')}},
        {"attacking restarts the pose and sets the facing",
         makeRecord(MSG_ATTACKING, {.id = 21, .x = 1, .y = 1, .life = 9, .dir = FACE_DOWN}),
         [](Snapshot& s) {
             // The pose starts again at frame 1 from the 5 that setUpWorld gave.
             s.players[1].attackFrame = 1;
             s.players[1].dir = FACE_DOWN;
         },
         {}},
        {"echo of the own attack", makeRecord(MSG_ATTACKING, {.id = OWN_ID, .dir = FACE_UP}), nothing, {}},
        {"own hit sets the own life, not the tile", makeRecord(MSG_HIT, {.id = OWN_ID, .x = 3, .y = 3, .life = -1}),
         [](Snapshot& s) { s.own.life = -1; }, {"攻撃を受けた！"}},
        {"another player's hit sets only its label",
         makeRecord(MSG_HIT, {.id = 20, .x = 30, .y = 31, .life = 0, .dir = FACE_UP}),
         [](Snapshot& s) { s.players[0].life = 0; }, {}},
        {"hit of an unknown id", makeRecord(MSG_HIT, {.id = 99, .life = 0}), nothing, {}},
        {"own death moves the own figure at once", makeRecord(MSG_DEATH, {.id = OWN_ID, .x = 33, .y = 34, .dir = 9}),
         [](Snapshot& s) {
             // The own tile is set at once, while the own facing keeps FACE_LEFT.
             s.own.life = 0;
             s.own.x = 33;
             s.own.y = 34;
         },
         {"あなたは死にました"}},
        {"another player's death sets its target, it glides there",
         makeRecord(MSG_DEATH, {.id = 21, .x = 35, .y = 36, .life = 0, .dir = FACE_DOWN}),
         [](Snapshot& s) {
             // The target is set and the drawn position is not, so the figure glides to its new
             // tile.
             s.players[1].life = 0;
             s.players[1].targetX = 35;
             s.players[1].targetY = 36;
         },
         {"誰か死にました"}},
        {"death of an unknown id", makeRecord(MSG_DEATH, {.id = 99, .x = 35, .y = 36}), nothing, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Every case starts again from the same world, so no case depends on another.
        ResetChatLog();
        ResetClientState();
        ResetFigureTables();
        setUpWorld();
        Snapshot expected = capture();
        test.change(expected);

        dispatch(test.record);

        expectState(expected);
        EXPECT_EQ(loggedLines(), test.logs);
    }
}

TEST_F(Dispatch, UnhandledAndNegativeCodesChangeNothing)
{
    // Codes with no branch, including both ends of the int range, must leave the slots, own state
    // and log as they were.
    const std::int32_t codes[] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 20, 21, 1000, INT_MAX, -1, -15, INT_MIN};
    for (const std::int32_t code : codes) {
        SCOPED_TRACE(code);
        ResetChatLog();
        ResetFigureTables();
        setUpWorld();
        const Snapshot before = capture();

        dispatch(makeRecord(code, {.id = 20, .npcId = 30, .x = 1, .y = 1, .life = 9, .dir = 3, .text = "hi"}));

        expectState(before);
        EXPECT_EQ(chatLineCount, 0);
    }
}

TEST_F(Dispatch, OwnIdComesFromTheFirstLoginWithANonzeroId)
{
    myX = 10;
    myY = 11;
    // A login with id 0 sets the own life but keeps the id unknown, and still logs a login line.
    dispatch(makeRecord(MSG_LOGIN, {.id = 0, .life = 5}));
    EXPECT_EQ(myRecord.id, 0);
    EXPECT_EQ(myLife, 5);

    // The first nonzero id becomes the own id, the facing is set to FACE_DOWN and the tile stays
    // as it was. The own figure takes no slot.
    dispatch(makeRecord(MSG_LOGIN, {.id = 55, .x = 40, .y = 41, .life = 0, .dir = FACE_UP}));
    EXPECT_EQ(myRecord.id, 55);
    EXPECT_EQ(myLife, 0);
    EXPECT_EQ(myX, 10) << "the own start tile stays";
    EXPECT_EQ(myY, 11);
    EXPECT_EQ(myDir, FACE_DOWN);
    EXPECT_EQ(playerSlots[0].used, 0);

    // Once the own id is known, a login with another id is another player's, and a list record of
    // the own id is skipped.
    dispatch(makeRecord(MSG_LOGIN, {.id = 56, .x = 3, .y = 4}));
    dispatch(makeRecord(MSG_LIST, {.id = 55, .x = 3, .y = 4}));
    EXPECT_EQ(myRecord.id, 55);
    EXPECT_EQ(playerSlots[0].id, 56);
    EXPECT_EQ(playerSlots[1].used, 0);
    EXPECT_EQ(loggedLines(), (Lines{"ログインしました", "ログインしました", "ログインしてきました"}));
}

TEST_F(Dispatch, FullTablesDropNewcomersSilentlyUntilASlotIsFreed)
{
    myRecord.id = OWN_ID;
    // Fills every player slot with ids 100 and up, and every npc slot.
    for (int i = 0; i < SLOT_COUNT; ++i) {
        dispatch(makeRecord(MSG_LIST, {.id = 100 + i, .x = 2, .y = 3}));
        dispatch(makeRecord(MSG_NPC, {.npcId = i, .x = 4, .y = 5}));
    }
    // The fills logged lines; clearing them lets the test check that the newcomers log nothing.
    ResetChatLog();
    const Snapshot full = capture();

    dispatch(makeRecord(MSG_LIST, {.id = 500, .x = 6, .y = 7}));
    dispatch(makeRecord(MSG_LOGIN, {.id = 501, .x = 6, .y = 7}));
    dispatch(makeRecord(MSG_NPC, {.npcId = 99, .x = 6, .y = 7}));
    dispatch(makeRecord(MSG_MOVE, {.id = 500, .x = 8, .y = 8}));
    expectState(full);
    EXPECT_EQ(chatLineCount, 0);

    // Id 150 sits in slot 50, because slots fill in order from id 100. The next login takes that
    // slot as the lowest free one.
    dispatch(makeRecord(MSG_LOGOUT, {.id = 150}));
    dispatch(makeRecord(MSG_LOGIN, {.id = 501, .x = 6, .y = 7, .life = 0}));
    EXPECT_EQ(playerSlots[50], (Chara{501, 0, 6, 7, 6.0, 7.0, FACE_DOWN, 0, 1}));
    EXPECT_EQ(loggedLines(), (Lines{"ログアウトしました", "ログインしてきました"}));
}

TEST_F(Dispatch, FreedSlotKeepsItsIdFacingAndPose)
{
    myRecord.id = OWN_ID;
    dispatch(makeRecord(MSG_LIST, {.id = 30, .x = 1, .y = 1}));
    dispatch(makeRecord(MSG_LIST, {.id = 20, .x = 2, .y = 2}));
    dispatch(makeRecord(MSG_ATTACKING, {.id = 30, .dir = FACE_UP}));
    dispatch(makeRecord(MSG_LOGOUT, {.id = 30}));
    dispatch(makeRecord(MSG_LOGOUT, {.id = 20}));
    // Look-up by id ignores whether a slot is used, so a freed slot still answers to its old id.
    dispatch(makeRecord(MSG_LOGOUT, {.id = 20}));  // finds the freed slot again
    EXPECT_EQ(playerSlots[1], (Chara{20, 0, 2, 2, 2.0, 2.0, FACE_DOWN, 0, 0}));

    // A newcomer with the leaver's id lands in slot 0, with the facing and
    // pose that slot's last figure left; slot 1 still answers to id 20.
    dispatch(makeRecord(MSG_LOGIN, {.id = 20, .x = 5, .y = 6, .life = 3}));
    EXPECT_EQ(playerSlots[0], (Chara{20, 3, 5, 6, 5.0, 6.0, FACE_UP, 1, 1}));

    ResetChatLog();
    // The hit and the death reach every slot with id 20, used or freed. The death logs once for
    // each such slot.
    dispatch(makeRecord(MSG_HIT, {.id = 20, .life = -1}));
    dispatch(makeRecord(MSG_DEATH, {.id = 20, .x = 9, .y = 10, .life = 0}));
    EXPECT_EQ(playerSlots[0], (Chara{20, 0, 9, 10, 5.0, 6.0, FACE_UP, 1, 1}));
    EXPECT_EQ(playerSlots[1], (Chara{20, 0, 9, 10, 2.0, 2.0, FACE_DOWN, 0, 0}));
    EXPECT_EQ(loggedLines(), (Lines{"誰か死にました", "誰か死にました"}));
}

TEST_F(Dispatch, DuplicateIdsMoveTheLowerSlotAndHitBoth)
{
    myRecord.id = OWN_ID;
    dispatch(makeRecord(MSG_LIST, {.id = 20, .x = 1, .y = 1, .life = 4}));
    dispatch(makeRecord(MSG_LOGIN, {.id = 20, .x = 2, .y = 2, .life = 4}));
    ResetChatLog();

    // The move and the attack change only the lower of the two slots with id 20, while the hit
    // sets the life in both.
    dispatch(makeRecord(MSG_MOVE, {.id = 20, .x = 3, .y = 1, .dir = FACE_RIGHT}));
    dispatch(makeRecord(MSG_ATTACKING, {.id = 20, .dir = FACE_RIGHT}));
    dispatch(makeRecord(MSG_HIT, {.id = 20, .life = 3}));
    EXPECT_EQ(playerSlots[0], (Chara{20, 3, 3, 1, 1.0, 1.0, FACE_RIGHT, 1, 1}));
    EXPECT_EQ(playerSlots[1], (Chara{20, 3, 2, 2, 2.0, 2.0, FACE_DOWN, 0, 1}));

    dispatch(makeRecord(MSG_DEATH, {.id = 20, .x = 8, .y = 9, .life = 0}));
    // The death sets both slots, and the logout frees only the lower one.
    dispatch(makeRecord(MSG_LOGOUT, {.id = 20}));
    EXPECT_EQ(playerSlots[0], (Chara{20, 0, 8, 9, 1.0, 1.0, FACE_RIGHT, 1, 0}));
    EXPECT_EQ(playerSlots[1], (Chara{20, 0, 8, 9, 2.0, 2.0, FACE_DOWN, 0, 1}));
    EXPECT_EQ(loggedLines(), (Lines{"誰か死にました", "誰か死にました", "ログアウトしました"}));
}

TEST_F(Dispatch, OwnDeathEndsAStepUnderWay)
{
    myRecord.id = OWN_ID;
    myX = 10;
    myY = 11;
    moving = 1;
    stepDx = 1;
    stepCount = 3;
    // An own death also clears the step under way, so the figure stays on the death tile.
    dispatch(makeRecord(MSG_DEATH, {.id = OWN_ID, .x = 20, .y = 21, .life = 0}));
    EXPECT_EQ(myX, 20);
    EXPECT_EQ(myY, 21);
    EXPECT_EQ(myLife, 0);
    EXPECT_EQ(moving, 0);
    EXPECT_EQ(stepCount, 0);
    EXPECT_EQ(loggedLines(), Lines{"あなたは死にました"});
}

}  // namespace
