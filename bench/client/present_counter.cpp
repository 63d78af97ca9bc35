// Preloaded into the real client by its load benchmark: counts the frames it
// shows, without changing what it does. Each SDL_RenderPresent adds one to a
// 64-bit counter in the file named by WAYS_PRESENT_COUNTER, which the
// benchmark maps and reads, and then goes on to SDL's own.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

struct SDL_Renderer;

namespace {

std::uint64_t* openCounter()
{
    const char* path = std::getenv("WAYS_PRESENT_COUNTER");
    const int file = path != nullptr ? open(path, O_RDWR) : -1;
    if (file < 0) {
        return nullptr;
    }
    void* mapped = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    close(file);
    return mapped == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(mapped);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer)
{
    using Present = void (*)(SDL_Renderer*);
    static const auto sdlPresent = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    static std::uint64_t* const counter = openCounter();
    if (counter != nullptr) {
        __atomic_fetch_add(counter, 1, __ATOMIC_RELAXED);
    }
    sdlPresent(renderer);
}
