/*
 * Makes a uniquely named folder through mkdtemp. The destructor unlinks each entry and removes the
 * folder, but only in the process whose pid was recorded.
 */
#include "support/temp_folder.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

TempFolder::TempFolder(const std::string& prefix) : owner_(getpid())
{
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp fills in the six X's in place; on failure path_ stays empty.
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempFolder::~TempFolder()
{
    if (path_.empty() || getpid() != owner_) {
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
