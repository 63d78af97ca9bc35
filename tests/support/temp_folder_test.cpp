#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace {

bool exists(const std::string& path)
{
    struct stat status{};
    return stat(path.c_str(), &status) == 0;
}

// ctest runs each test in a process of its own, so a test sharing a folder
// with the children it forks (a death test's) is the one place this shows.
TEST(TempFolder, AForkedChildLeavesTheFolderAndItsFilesToTheProcessThatMadeIt)
{
    std::optional<TempFolder> folder;
    folder.emplace("support_tests");
    ASSERT_FALSE(folder->path().empty());
    const std::string path = folder->path();
    const std::string file = folder->file("kept.txt");
    std::ofstream(file) << "kept";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's copy goes as it would at the child's normal end.
        folder.reset();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(exists(file)) << "the child removed the file";
    EXPECT_TRUE(exists(path)) << "the child removed the folder";

    folder.reset();
    EXPECT_FALSE(exists(file));
    EXPECT_FALSE(exists(path)) << "the process that made the folder leaves it behind";
}

}  // namespace
