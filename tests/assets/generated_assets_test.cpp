/*
 * Runs the asset generator once per suite into a temporary folder and checks that each file it
 * writes matches the committed copy in the source tree byte for byte. SetUpTestSuite keeps the
 * exit result and the generator's error output in static members that the test reads, and
 * TearDownTestSuite removes the folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the generator once into a fresh folder for all tests of the suite.
class GeneratedAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<TempFolder>("asset_tests");
        ASSERT_FALSE(folder_->path().empty());
        Launch launch;
        // The generator gets the output folder and, as a separate argument, the path for
        // world.png, which is then compared with the copy under docs.
        launch.arguments = {MAKE_ASSETS_PATH, folder_->path(), folder_->file("world.png")};
        launch.errorFile = folder_->file("errors.txt");
        exitedCleanly_ = runToEnd(launch) == 0;
        generatorErrors_ = readFile(launch.errorFile);
    }

    static void TearDownTestSuite() { folder_.reset(); }

    static std::unique_ptr<TempFolder> folder_;
    static bool exitedCleanly_;
    static std::string generatorErrors_;
};

std::unique_ptr<TempFolder> GeneratedAssets::folder_;
bool GeneratedAssets::exitedCleanly_ = false;
std::string GeneratedAssets::generatorErrors_;

TEST_F(GeneratedAssets, GeneratorReproducesEveryCommittedFileByteForByte)
{
    ASSERT_TRUE(exitedCleanly_) << "the generator failed or ran out of time: " << generatorErrors_;
    const struct {
        const char* generated;
        const char* committed;
    } files[] = {
        {"map1.png", "assets/map1.png"}, {"chara1.png", "assets/chara1.png"}, {"ken.png", "assets/ken.png"},
        {"p.mp3", "assets/p.mp3"},       {"world.png", "docs/world.png"},
    };
    for (const auto& file : files) {
        const std::vector<char> generated = fileBytes(folder_->file(file.generated));
        const std::vector<char> committed = fileBytes(std::string(SOURCE_DIR) + "/" + file.committed);
        // A missing file reads as empty, so two missing files would compare equal; this check
        // catches that case.
        EXPECT_FALSE(generated.empty()) << file.generated;
        EXPECT_TRUE(generated == committed) << file.committed << " differs from what the generator makes now ("
                                            << generated.size() << " against " << committed.size() << " bytes)";
    }
}

}  // namespace
