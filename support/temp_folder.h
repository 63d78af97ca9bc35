#pragma once

#include <sys/types.h>

#include <string>

// A folder of its own under /tmp, named from the prefix, removed with the
// files it holds when the object goes in the process that made it. A forked
// child that ends by exit (a death test's) shares the folder and leaves it.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    pid_t owner_;
};
