// list: the holds as the app reads them and, with --all, every program logind says keeps the machine
// or its screen awake.
#include "agent/HoldText.h"
#include "agent/InhibitorRows.h"
#include "agent/TextTable.h"
#include "agent/TimeText.h"
#include "base/Environment.h"
#include "base/Translation.h"
#include "linux/HelperSettings.h"
#include "linux/SleepHolder.h"
#include "linux/command/Documents.h"
#include "linux/command/Outcome.h"
#include "linux/command/Places.h"
#include "linux/command/Spawn.h"
#include "linux/command/Verbs.h"
#include "logic/HoldJson.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>

namespace owl::command {

namespace {

// logind's inhibitors as systemd-inhibit lists them, one a line; absent with the reason otherwise.
std::optional<std::string> inhibitorListing(std::string& reason) {
    const ToolTable tools = commandTools();
    std::string tool = tools.path("systemd-inhibit");
    if (::access(tool.c_str(), X_OK) != 0 && !callersTestMode()) {
        tool = "/bin/systemd-inhibit";
    }
    if (::access(tool.c_str(), X_OK) != 0) {
        reason = tr("systemd-inhibit is not installed");
        return std::nullopt;
    }
    const Ran ran = spawnAndWait(tool, {"--list", "--no-pager", "--no-legend"});
    if (ran.status != 0) {
        reason = ran.output.substr(0, ran.output.find('\n'));
        if (reason.empty()) {
            reason = tr("systemd-inhibit failed");
        }
        return std::nullopt;
    }
    return ran.output;
}

// The holders this user's switches keep: its own and root's, as their records name them and only
// while each still runs. Another user's look-alike is no holder of ours.
std::set<std::string> recordedHolders() {
    // Kept as text because the listing's rows carry their PID as text. Being a set, it holds a
    // process named by both records once.
    std::set<std::string> pids;
    const HelperSettings settings = helperSettings(processEnv);
    for (const std::string& folder : {settings.stateFolder, settings.userFolder}) {
        // An empty folder would make the path below start at the root of the file system.
        if (folder.empty()) {
            continue;
        }
        const auto text = readRecordText(folder + "/" + std::string(HolderFiles::record));
        const auto record = text ? parseHolderRecord(*text) : std::nullopt;
        // A record that is missing, doesn't parse or names a holder no longer alive adds nothing,
        // so its row is listed among the others.
        if (record && holderAlive(*record, readProcStat(record->pid))) {
            pids.insert(std::to_string(record->pid));
        }
    }
    return pids;
}

} // namespace

int list(const std::vector<std::string>& arguments) {
    bool asJson = false;
    bool all = false;
    for (const auto& a : arguments) {
        if (a == "--json") {
            asJson = true;
        } else if (a == "--all") {
            all = true;
        } else {
            // TRANSLATORS: %s is what the user typed.
            failUsage(fill(tr("unknown argument: %s"), {a}));
        }
    }
    const Places at = places();
    std::optional<std::string> listing;
    if (all) {
        std::string reason;
        listing = inhibitorListing(reason);
        if (!listing) {
            // TRANSLATORS: %s is why logind's list could not be had.
            warn(fill(tr("no list of other programs' inhibitors (%s); only Owlstay's holds follow"),
                      {visibleText(reason)}));
        }
    }
    // Owlstay's own first, then the others, each in logind's order.
    std::vector<std::pair<InhibitorRow, bool>> rows;
    if (listing) {
        const std::set<std::string> ours = recordedHolders();
        std::vector<std::pair<InhibitorRow, bool>> others;
        std::istringstream lines(*listing);
        for (std::string line; std::getline(lines, line);) {
            const auto row = parseInhibitorRow(line);
            if (!row || !keepsAwake(*row)) {
                continue;
            }
            const bool own = row->who == "Owlstay" && ours.contains(row->pid);
            (own ? rows : others).emplace_back(*row, own);
        }
        rows.insert(rows.end(), others.begin(), others.end());
    }
    const std::vector<Hold> holds = readHoldsSaying(at.holds);

    if (asJson) {
        std::string holdsJson = "[";
        for (const Hold& hold : holds) {
            holdsJson += (holdsJson.size() > 1 ? "," : "") + compactJson(toJson(hold));
        }
        holdsJson += "]";
        if (!all) {
            std::printf("%s\n", holdsJson.c_str());
        } else if (!listing) {
            std::printf("{\"holds\":%s,\"inhibitors\":null}\n", holdsJson.c_str());
        } else {
            std::string inhibitors = "[";
            for (const auto& [row, own] : rows) {
                inhibitors += (inhibitors.size() > 1 ? "," : "") + inhibitorJson(row, own);
            }
            std::printf("{\"holds\":%s,\"inhibitors\":%s]}\n", holdsJson.c_str(), inhibitors.c_str());
        }
        return Status::ok;
    }
    if (listing) {
        if (rows.empty()) {
            std::puts(tr("Inhibitors (from logind): none."));
        } else {
            // TRANSLATORS: column headers of 'owlstay list --all', in capitals as they stand.
            std::vector<std::vector<std::string>> table{
                {tr("WHO"), tr("WHAT"), tr("MODE"), tr("PID"), tr("USER"), tr("WHY")}};
            for (const auto& [row, own] : rows) {
                // The what and mode words are logind's own, as systemd-inhibit lists them.
                // TRANSLATORS: %s is a program that keeps the machine awake, marked as Owlstay's own.
                table.push_back({own ? fill(tr("%s (own)"), {visibleText(row.who)}) : visibleText(row.who),
                                 row.what, row.mode, row.pid, visibleText(row.user), visibleText(row.why)});
            }
            std::printf("%s\n%s", tr("Inhibitors (from logind):"), alignedTable(table).c_str());
        }
        std::puts("");
    }
    if (holds.empty()) {
        std::puts(all ? tr("Owlstay's holds: none.") : tr("No holds."));
        return Status::ok;
    }
    if (all) {
        std::puts(tr("Owlstay's holds:"));
    }
    const LocalClock clock = LocalClock::read();
    // TRANSLATORS: column headers of 'owlstay list', in capitals as they stand.
    std::vector<std::vector<std::string>> table{{tr("NAME"), tr("PID"), tr("SINCE"), tr("ENDS")}};
    for (const Hold& hold : holds) {
        table.push_back(holdCells(hold, clock));
    }
    std::fputs(alignedTable(table).c_str(), stdout);
    return Status::ok;
}

} // namespace owl::command
