#include "client/figures.h"

#include <cstdint>
#include <cstring>

#include "client/chat_log.h"
#include "client/client_state.h"

Chara playerSlots[SLOT_COUNT] = {};
Chara npcSlots[SLOT_COUNT] = {};

namespace {

// The lowest free slot, or nullptr when all are taken.
Chara* findFreeSlot(Chara* table)
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (table[i].used == 0) {
            return &table[i];
        }
    }
    return nullptr;
}

// The lowest slot holding the id, taken or freed, or nullptr.
Chara* findFirstSlot(Chara* table, std::int32_t id)
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (table[i].id == id) {
            return &table[i];
        }
    }
    return nullptr;
}

// Calls act on every slot holding the id, taken or freed, lowest first.
template <typename Action>
void forEachSlot(Chara* table, std::int32_t id, Action act)
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (table[i].id == id) {
            act(table[i]);
        }
    }
}

// Takes the lowest free slot for id at the record's tile; false when none is free.
bool takeSlot(Chara* table, std::int32_t id, const Player& record)
{
    Chara* slot = findFreeSlot(table);
    if (slot == nullptr) {
        return false;
    }
    slot->id = id;
    slot->life = record.life;
    slot->targetX = record.x;
    slot->targetY = record.y;
    slot->posX = record.x;
    slot->posY = record.y;
    slot->used = 1;
    return true;
}

}  // namespace

void DispatchRecord(const unsigned char* ioBuf)
{
    Player record;
    std::memcpy(&record, ioBuf, sizeof record);
    const bool own = record.id == myRecord.id;

    switch (static_cast<std::uint32_t>(record.type)) {
    case MSG_LIST:
        if (!own && takeSlot(playerSlots, record.id, record)) {
            AddChatLine("LIST受信");
        }
        break;
    case MSG_NPC:
        takeSlot(npcSlots, record.npcId, record);
        break;
    case MSG_LOGIN:
        if (myRecord.id == 0) {
            myRecord.id = record.id;
            myLife = record.life;
            AddChatLine("ログインしました");
        } else if (takeSlot(playerSlots, record.id, record)) {
            AddChatLine("ログインしてきました");
        }
        break;
    case MSG_LOGOUT:
        AddChatLine("ログアウトしました");
        if (Chara* slot = findFirstSlot(playerSlots, record.id)) {
            slot->used = 0;
        }
        break;
    case MSG_MOVE:
        if (Chara* slot = findFirstSlot(playerSlots, record.id); slot != nullptr && !own) {
            slot->targetX = record.x;
            slot->targetY = record.y;
            slot->dir = record.dir;
        }
        break;
    case MSG_NPC_MOVE:
        if (Chara* slot = findFirstSlot(npcSlots, record.npcId)) {
            slot->targetX = record.x;
            slot->targetY = record.y;
            slot->dir = record.dir;
        }
        break;
    case MSG_CHAT_TEXT: {
        // The field need not hold a zero byte; the log cuts to 80 bytes.
        char text[TEXT_SIZE + 1];
        std::memcpy(text, record.text, TEXT_SIZE);
        text[TEXT_SIZE] = '\0';
        AddChatLine(text);
        break;
    }
    case MSG_ATTACKING:
        if (Chara* slot = findFirstSlot(playerSlots, record.id); slot != nullptr && !own) {
            slot->attackFrame = 1;
            slot->dir = record.dir;
        }
        break;
    case MSG_HIT:
        if (own) {
            myLife = record.life;
            AddChatLine("攻撃を受けた！");
        } else {
            forEachSlot(playerSlots, record.id, [&](Chara& slot) { slot.life = record.life; });
        }
        break;
    case MSG_DEATH:
        if (own) {
            // The respawn ends any step under way, so the figure stands on
            // the respawn tile instead of stepping off it unchecked.
            myLife = record.life;
            myX = record.x;
            myY = record.y;
            moving = 0;
            stepCount = 0;
            AddChatLine("あなたは死にました");
        } else {
            forEachSlot(playerSlots, record.id, [&](Chara& slot) {
                slot.life = record.life;
                slot.targetX = record.x;
                slot.targetY = record.y;
                AddChatLine("誰か死にました");
            });
        }
        break;
    default:
        break;
    }
}

void ResetFigureTables()
{
    std::memset(playerSlots, 0, sizeof playerSlots);
    std::memset(npcSlots, 0, sizeof npcSlots);
}
