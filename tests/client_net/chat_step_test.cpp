/*
 * Tests ChatStep, which looks at the chat input line each frame. Once that line is finished,
 * ChatStep sends its text as a MSG_CHAT record built on the own record and starts the line again.
 * The online fixture connects a CClient to a StandInServer on loopback, creates the input line and
 * sets the own record, so the server reads what the client sent. The offline test uses an
 * unconnected client to show that the line is emptied and reactivated even when the send fails.
 * Tests clear the recorded kit calls before the step they check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/cclient.h"
#include "client/chat_log.h"
#include "client/client_state.h"
#include "client/kit/kit.h"
#include "client/kit/kit_fake/fake_kit.h"
#include "support/stand_in_server.h"

namespace {

void resetClient()
{
    ResetFakeKit();
    ResetChatLog();
    ResetClientState();
}

// The own record as the last step left it: id learned, tile sent, facing right.
void setLastStep()
{
    myRecord.id = 42;
    myRecord.type = MSG_RIGHT;
    myRecord.x = 7;
    myRecord.y = 9;
    myRecord.dir = FACE_RIGHT;
}

class ChatStepOnline : public testing::Test {
protected:
    // The ASSERTs stop the test at the first failing step, so the client never connects to a port
    // that this process does not hold.
    void SetUp() override
    {
        resetClient();
        ASSERT_TRUE(server.ready()) << "port 9850 is taken by another process";
        ASSERT_TRUE(client.Connect("127.0.0.1", SERVER_PORT));
        ASSERT_TRUE(server.acceptClient());
        CreateChatInput();
        setLastStep();
    }

    StandInServer server;
    CClient client;
    // One zeroed record, so a step that builds nothing leaves it all zeros.
    std::vector<unsigned char> ioBuf = std::vector<unsigned char>(RECORD_SIZE);
};

TEST_F(ChatStepOnline, CreatesAnActiveEightyByteLine)
{
    // CreateChatInput makes exactly two calls: a new 80-byte line, then its activation.
    ASSERT_EQ(fakeKit.calls.size(), 2u);
    EXPECT_EQ(fakeKit.calls[0], "KitNewInputLine(80,0,0,0,0)");
    EXPECT_EQ(fakeKit.calls[1], "KitActivateInputLine(" + std::to_string(chatInput) + ")");
    EXPECT_EQ(fakeKit.activeInputLine, chatInput);
}

TEST_F(ChatStepOnline, NothingIsSentWhileTheLineIsBeingEdited)
{
    fakeKit.inputLines[chatInput].text = "typing";
    fakeKit.calls.clear();
    // While the line is being edited, each frame makes one state query and nothing else.
    for (int frame = 0; frame < 3; ++frame) {
        ChatStep(client, ioBuf.data());
    }
    EXPECT_EQ(fakeKit.calls, std::vector<std::string>(3, "KitInputLineState(" + std::to_string(chatInput) + ")"));
    EXPECT_EQ(ioBuf, std::vector<unsigned char>(RECORD_SIZE));
    EXPECT_TRUE(server.nothingArrives());
    EXPECT_EQ(fakeKit.inputLines[chatInput].text, "typing");
}

TEST_F(ChatStepOnline, FinishedLineGoesOutAsAChatRecordAndTheLineStartsAfresh)
{
    const std::string texts[] = {"こんにちは", "", std::string(80, 'w')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        fakeKit.finishLine(chatInput, text);
        fakeKit.calls.clear();
        ChatStep(client, ioBuf.data());

        // Reads exactly one record. The id, tile and facing match setLastStep, so the chat record
        // is the own record with only its type and text replaced.
        Player sent;
        ASSERT_TRUE(server.readBytes(&sent, sizeof sent));
        EXPECT_EQ(sent.type, MSG_CHAT);
        EXPECT_EQ(std::string(sent.text), text);
        EXPECT_EQ(sent.id, 42);
        EXPECT_EQ(sent.x, 7);
        EXPECT_EQ(sent.y, 9);
        EXPECT_EQ(sent.dir, FACE_RIGHT);
        // The buffer holds the very bytes sent, so ChatStep builds the record in the caller's
        // buffer.
        EXPECT_EQ(std::memcmp(ioBuf.data(), &sent, RECORD_SIZE), 0);

        const std::string handle = std::to_string(chatInput);
        // Query, read, empty, reactivate: the line is emptied only after its text has been read.
        EXPECT_EQ(fakeKit.calls, (std::vector<std::string>{
                                     "KitInputLineState(" + handle + ")",
                                     "KitGetInputLineText(" + handle + ")",
                                     "KitSetInputLineText(\"\"," + handle + ")",
                                     "KitActivateInputLine(" + handle + ")",
                                 }));
        EXPECT_EQ(fakeKit.inputLines[chatInput].text, "");
        EXPECT_EQ(fakeKit.inputLines[chatInput].state, KIT_LINE_EDITING);
    }
    // The sender's own line shows only when the server's copy comes back.
    EXPECT_EQ(chatLineCount, 0);
    // The line is editing again, so a further step sends nothing.
    ChatStep(client, ioBuf.data());
    EXPECT_TRUE(server.nothingArrives());
}

TEST(ChatStepOffline, FailedSendStillEmptiesAndReactivatesTheLine)
{
    resetClient();
    CClient unconnected;
    std::vector<unsigned char> ioBuf(RECORD_SIZE);
    CreateChatInput();
    setLastStep();
    fakeKit.finishLine(chatInput, "lost");

    ChatStep(unconnected, ioBuf.data());

    Player attempted;
    // With no server to read from, the attempted record is read back from the buffer.
    std::memcpy(&attempted, ioBuf.data(), sizeof attempted);
    EXPECT_EQ(attempted.type, MSG_CHAT);
    EXPECT_STREQ(attempted.text, "lost");
    EXPECT_EQ(fakeKit.inputLines[chatInput].text, "");
    EXPECT_EQ(fakeKit.inputLines[chatInput].state, KIT_LINE_EDITING);
    EXPECT_EQ(fakeKit.activeInputLine, chatInput);
    EXPECT_EQ(chatLineCount, 0);
}

}  // namespace
