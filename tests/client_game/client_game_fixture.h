#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/chat_log.h"
#include "client/client_state.h"
#include "client/figures.h"
#include "client/kit/kit_fake/fake_kit.h"

// Every piece of client-wide state back to its value at program start, with
// a fresh recording kit.
class ClientGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFakeKit();
        ResetClientState();
        ResetFigureTables();
        ResetChatLog();
    }

    // The lines logged so far, oldest first (the log has not scrolled yet).
    static std::vector<std::string> loggedLines()
    {
        std::vector<std::string> lines;
        for (int i = 1; i <= chatLineCount && i < CHAT_LOG_LINES; ++i) {
            lines.emplace_back(chatLog[i]);
        }
        return lines;
    }
};
