// Load generator for the world server: starts the real waystation binary for
// each scenario, drives simulated players against it over TCP and UDP on
// 127.0.0.1, and prints one table row per scenario.
//
//   waystation_load --server PATH [--players N] [--seconds S] [--port P]
//                   [--only NAME] [--soak] [--soak-seconds S]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "shared/monotonic_clock.h"
#include "load_run.h"
#include "server_process.h"

namespace {

// Command-line settings with their defaults. parse accepts them only with a server path and at
// least two players.
struct Options {
    std::string server;
    std::uint16_t port = SERVER_PORT;
    std::size_t players = 99;
    double seconds = 20.0;
    // Used only by the soak scenario; the default of 600 seconds gives ten one-minute samples.
    double soakSeconds = 600.0;
    bool soak = false;
    std::string only;
};

// One table row. fillWindow sets the rates and CPU over the measured window, fillDelivery sets the
// delays and losses, and each scenario adds to the notes.
struct Result {
    std::string name;
    double seconds = 0.0;
    double recordsPerSecond = 0.0;
    double datagramsPerSecond = 0.0;
    double p50 = 0.0;
    double p99 = 0.0;
    double max = 0.0;
    double datagramP99 = 0.0;
    // The sum of missing records, broadcasts counted differently across walkers, and skipped
    // datagrams. Any nonzero value makes main return 1.
    std::uint64_t lost = 0;
    std::uint64_t misaligned = 0;
    double cpuPercent = 0.0;
    long peakKb = 0;
    std::string note;
    std::vector<std::string> faults;
};

// Counters at one moment, to take differences over a measured window.
struct Snapshot {
    std::int64_t ns;
    double cpu;
    std::uint64_t records;
    std::uint64_t datagrams;
};

// Without a ledger, as in the idle scenario, the record and datagram counts are zero, so their
// rates come out as zero.
Snapshot snapshot(const ServerProcess& server, const Ledger* ledger)
{
    return {monotonicNs(), server.cpuSeconds(), ledger ? ledger->tcpRecords : 0, ledger ? ledger->datagrams : 0};
}

// All rates divide by the wall time between the two snapshots. cpuPercent is server CPU seconds
// per wall second, so 1.5 s of CPU over 10 s gives 15.
void fillWindow(Result& result, const Snapshot& from, const Snapshot& to)
{
    result.seconds = static_cast<double>(to.ns - from.ns) / NS_PER_SECOND;
    result.recordsPerSecond = static_cast<double>(to.records - from.records) / result.seconds;
    result.datagramsPerSecond = static_cast<double>(to.datagrams - from.datagrams) / result.seconds;
    result.cpuPercent = 100.0 * (to.cpu - from.cpu) / result.seconds;
}

// Called after the drain, or right after a failed login, so it reads whatever the ledger holds at
// that point.
void fillDelivery(Result& result, const LoadRun& run, const ServerProcess& server)
{
    const Ledger& ledger = run.ledger;
    result.p50 = ledger.delays.percentileMs(0.50);
    result.p99 = ledger.delays.percentileMs(0.99);
    result.max = ledger.delays.maxMs();
    result.datagramP99 = ledger.datagramDelays.percentileMs(0.99);
    const std::uint64_t missing = run.missingRecords();
    const std::uint64_t differences = run.broadcastDifferences();
    // Lost connections are only noted below and are not part of lost. Misaligned records are kept
    // in their own column.
    result.lost = missing + differences + ledger.datagramsSkipped;
    if (missing > 0) {
        result.note += std::to_string(missing) + " records missing; ";
    }
    if (differences > 0) {
        result.note += std::to_string(differences) + " broadcasts not seen alike; ";
    }
    if (ledger.datagramsSkipped > 0) {
        result.note += std::to_string(ledger.datagramsSkipped) + " datagrams lost; ";
    }
    result.misaligned = ledger.misaligned;
    result.faults = ledger.faults;
    if (run.walkersLostConnection > 0) {
        result.note += std::to_string(run.walkersLostConnection) + " walkers lost their connection; ";
    }
    // The server's resident memory high-water mark, which is VmHWM from /proc.
    result.peakKb = server.peakResidentKb();
    char lag[80];
    // Appended in every case. With no receipts timed, percentileMs returns 0, so the note shows
    // 0.00.
    std::snprintf(lag, sizeof lag, "reader lag p99 %.2f ms; ", ledger.readerLag.percentileMs(0.99));
    result.note += lag;
}

// Sets the note on failure so that a row with no figures still says why.
bool startServer(ServerProcess& server, const Options& options, Result& result)
{
    if (!server.start(options.port)) {
        result.note = "server did not start";
        return false;
    }
    return true;
}

// Measures the server with no players connected. It allows one second for start-up, then takes a
// ten-second window.
Result idle(const Options& options)
{
    Result result;
    result.name = "idle";
    ServerProcess server(options.server);
    if (!startServer(server, options, result)) {
        return result;
    }
    usleep(1000000);
    const Snapshot from = snapshot(server, nullptr);
    // 100 sleeps of 100 ms make the ten-second window. Between sleeps, the server's console output
    // is read.
    for (int tenth = 0; tenth < 100; ++tenth) {
        usleep(100000);
        server.drainConsole();
    }
    fillWindow(result, from, snapshot(server, nullptr));
    result.peakKb = server.peakResidentKb();
    result.note = "no players";
    return result;
}

// Connects the walkers, lets them walk while `during` runs the scenario's
// own part, then stops them and reads until every record has arrived.
Result withWalkers(const Options& options, const std::string& name,
                   const std::function<void(LoadRun&, ServerProcess&, Result&)>& during)
{
    Result result;
    result.name = name;
    ServerProcess server(options.server);
    if (!startServer(server, options, result)) {
        return result;
    }
    // A fixed seed of 1234, so walker i draws from 1234 + i on every run.
    LoadRun run(server, options.port, options.players, 1234);
    // If the login fails, the window figures stay zero, but delivery is still filled from whatever
    // arrived.
    if (!run.connectWalkers(60.0)) {
        result.note = "walkers did not all log in";
        fillDelivery(result, run, server);
        return result;
    }
    // The window covers only the scenario's own part. Logging in and the final drain are outside
    // it.
    const Snapshot from = snapshot(server, &run.ledger);
    during(run, server, result);
    fillWindow(result, from, snapshot(server, &run.ledger));
    // Stopping has already happened by now, because walking is off in drain. drain only reads, for
    // up to 10 s.
    if (!run.drain(10.0)) {
        result.note += "records still missing after 10 s; ";
    }
    fillDelivery(result, run, server);
    return result;
}

Result walkers(const Options& options)
{
    return withWalkers(options, std::to_string(options.players) + " walkers",
                       [&](LoadRun& run, ServerProcess&, Result& result) {
                           run.run(options.seconds, true);
                           // Replaces the note rather than appending to it. The note is set before
                           // drain and fillDelivery add theirs.
                           result.note = std::to_string(run.ledger.delays.count()) + " receipts timed; ";
                       });
}

Result silentPlayer(const Options& options)
{
    return withWalkers(
        options, std::to_string(options.players) + " walkers + 1 not reading",
        [&](LoadRun& run, ServerProcess&, Result& result) {
            const std::int64_t start = monotonicNs();
            // Returns 0 when the silent player could not connect or the walkers did not see it in
            // time.
            const std::int32_t silent = run.addSilentPlayer(10.0);
            if (silent == 0) {
                result.note = "the silent player did not log in";
                return;
            }
            // Holds once no walker lists the silent player's id any more, meaning the server has
            // logged it out to everyone.
            const auto loggedOut = [&] {
                for (std::size_t walker = 0; walker < options.players; ++walker) {
                    if (run.walker(walker).others.count(silent) != 0) {
                        return false;
                    }
                }
                return true;
            };
            // Walks for up to 300 s and stops as soon as every walker has seen the logout.
            run.run(300.0, true, loggedOut);
            const double after = static_cast<double>(monotonicNs() - start) / NS_PER_SECOND;
            char note[120];
            if (loggedOut()) {
                std::snprintf(note, sizeof note, "silent player logged out after %.1f s; ", after);
            } else {
                std::snprintf(note, sizeof note, "silent player still in after %.1f s; ", after);
            }
            result.note = note;
            // Two more seconds of ordinary walking, still inside the measured window.
            run.run(2.0, true);
        });
}

Result storm(const Options& options)
{
    constexpr std::size_t STORM = 500;
    return withWalkers(options, std::to_string(options.players) + " walkers + storm of " + std::to_string(STORM),
                       [&](LoadRun& run, ServerProcess&, Result& result) {
                           const std::int64_t start = monotonicNs();
                           // 500 short connections, at most 20 open at once.
                           run.startStorm(STORM, 20);
                           // Walks until every storm client has been retired, whether it failed,
                           // left on connecting or left after its login record, for at most 300 s.
                           run.run(300.0, true, [&] { return run.stormDone(); });
                           const double took = static_cast<double>(monotonicNs() - start) / NS_PER_SECOND;
                           run.run(2.0, true);
                           // Starts at the largest value so that the first walker's counts replace
                           // it. The result is the smallest count seen across all walkers.
                           std::uint64_t fewestLogins = UINT64_MAX;
                           std::uint64_t fewestLogouts = UINT64_MAX;
                           for (std::size_t walker = 0; walker < options.players; ++walker) {
                               fewestLogins = std::min(fewestLogins, run.walker(walker).logins);
                               fewestLogouts = std::min(fewestLogouts, run.walker(walker).logouts);
                           }
                           char note[200];
                           std::snprintf(note, sizeof note,
                                         "%zu connects and disconnects in %.1f s, %zu logins read; every walker "
                                         "saw >= %llu logins, >= %llu logouts; %s; ",
                                         STORM, took, run.stormLogins(),
                                         static_cast<unsigned long long>(fewestLogins),
                                         static_cast<unsigned long long>(fewestLogouts),
                                         run.everyoneKnowsEveryone(0) ? "all storm players gone"
                                                                       : "STORM PLAYERS LEFT OVER");
                           result.note = note;
                           // Storm players that walkers still list are counted as misaligned, so
                           // main exits with 1.
                           if (!run.everyoneKnowsEveryone(0)) {
                               ++run.ledger.misaligned;
                           }
                       });
}

Result soak(const Options& options)
{
    return withWalkers(options, std::to_string(options.players) + " walkers soak",
                       [&](LoadRun& run, ServerProcess& server, Result& result) {
                           // Resident memory once a minute: it must stay flat.
                           result.note = "RSS KiB each minute:";
                           // At least one sample; 600 seconds gives 10 samples of one minute each.
                           const int minutes = std::max(1, static_cast<int>(options.soakSeconds / 60.0));
                           for (int minute = 1; minute <= minutes; ++minute) {
                               run.run(60.0, true);
                               // Current resident memory, which is VmRSS, as opposed to the peak
                               // reported in the table.
                               result.note.append(" ").append(std::to_string(server.residentKb()));
                           }
                           result.note += "; ";
                       });
}

// Prints a Markdown table, where %% prints a literal percent sign. The kept fault descriptions
// follow, one line each, after the table.
void printTable(const std::vector<Result>& results)
{
    std::printf("\n| scenario | s | records/s | datagrams/s | delay p50 ms | p99 ms | max ms | udp p99 ms "
                "| lost | misaligned | server CPU %% | VmHWM KiB | notes |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Result& r : results) {
        std::printf("| %s | %.1f | %.0f | %.0f | %.3f | %.3f | %.3f | %.3f | %llu | %llu | %.2f | %ld | %s |\n",
                    r.name.c_str(), r.seconds, r.recordsPerSecond, r.datagramsPerSecond, r.p50, r.p99, r.max,
                    r.datagramP99, static_cast<unsigned long long>(r.lost),
                    static_cast<unsigned long long>(r.misaligned), r.cpuPercent, r.peakKb, r.note.c_str());
    }
    for (const Result& r : results) {
        for (const std::string& fault : r.faults) {
            std::printf("fault in %s: %s\n", r.name.c_str(), fault.c_str());
        }
    }
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // An option that needs a value but comes last falls through to the else branch and fails
        // parsing.
        const bool hasValue = i + 1 < argc;
        if (option == "--soak") {
            options.soak = true;
        } else if (option == "--server" && hasValue) {
            options.server = argv[++i];
        } else if (option == "--port" && hasValue) {
            // atoi returns 0 for text that is not a number, so a bad value is not rejected here.
            options.port = static_cast<std::uint16_t>(std::atoi(argv[++i]));
        } else if (option == "--players" && hasValue) {
            options.players = static_cast<std::size_t>(std::atoi(argv[++i]));
        } else if (option == "--seconds" && hasValue) {
            options.seconds = std::atof(argv[++i]);
        } else if (option == "--soak-seconds" && hasValue) {
            options.soakSeconds = std::atof(argv[++i]);
        } else if (option == "--only" && hasValue) {
            options.only = argv[++i];
        } else {
            return false;
        }
    }
    // At least two walkers are needed, because each walker is checked against the others.
    return !options.server.empty() && options.players >= 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s --server PATH [--players N] [--seconds S] [--port P] [--only "
                     "idle|walkers|silent|storm|soak] [--soak] [--soak-seconds S]\n",
                     argv[0]);
        // Exit code 2 means bad usage. Code 1 is kept for a run that lost records or misaligned
        // them.
        return 2;
    }
    const std::vector<std::pair<std::string, std::function<Result(const Options&)>>> scenarios = {
        {"idle", idle}, {"walkers", walkers}, {"silent", silentPlayer}, {"storm", storm}, {"soak", soak}};
    std::vector<Result> results;
    for (const auto& [name, scenario] : scenarios) {
        // Without --only, every scenario runs except soak, which needs --soak. With --only, just
        // the named scenario runs, even soak, and a name matching none runs nothing.
        const bool chosen = options.only.empty() ? (name != "soak" || options.soak) : name == options.only;
        if (chosen) {
            std::fprintf(stderr, "running %s...\n", name.c_str());
            results.push_back(scenario(options));
        }
    }
    printTable(results);
    // Exits with 1 if any row lost records or had misaligned ones.
    for (const Result& r : results) {
        if (r.lost != 0 || r.misaligned != 0) {
            return 1;
        }
    }
    return 0;
}
