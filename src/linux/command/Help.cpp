// The command's usage and help, which users and agents read as its contract.
#include "linux/command/Help.h"

#include "base/Translation.h"

#include <vector>

namespace owl::command {

// The texts are laid out as they print.
// clang-format off

// TRANSLATORS: the synopsis first printed by --help. Commands and options stay as typed, the
// placeholders in capitals as the help below names them. Keep the continuation lines aligned.
const char* const usageText =
    mark("usage: owlstay on [DURATION | until HH:MM] [--display] [--why TEXT] [--name NAME]\n"
         "                  [--pid PID | --no-pid] [--id ID]\n"
         "       owlstay off [--all | --pid PID | --id ID]\n"
         "       owlstay run [DURATION | until HH:MM] [--display] [--why TEXT] [--name NAME] [--id ID]\n"
         "                   -- COMMAND [ARG...]\n"
         "       owlstay status [--json]\n"
         "       owlstay list [--all] [--json]\n"
         "       owlstay events [--follow] [--json]\n"
         "       owlstay wait-sleep [--json] [-- COMMAND [ARG...]]\n"
         "       owlstay notifications [on | off]\n"
         "       owlstay rules [list] [--json]\n"
         "       owlstay rules add program NAME [--command-line] | power | display | media [--remote]\n"
         "                     | hours HH:MM-HH:MM [--days DAYS]   [--quiet DURATION] [--id ID] [--off]\n"
         "       owlstay rules remove | enable | disable ID\n"
         "       owlstay --help | --version");

namespace {

// The rest of --help, one text per paragraph, subcommand or option, so each is a manageable piece to
// translate; a blank line comes before each group.
const std::vector<std::vector<const char*>> helpGroups = {
  {
    // TRANSLATORS: what the command is for, first in --help.
    mark("Keeps this machine awake (also with the lid closed) while a terminal session or a coding agent\n"
         "works, and lets it sleep again once every session has let go. Needs Owlstay's one-time setup."),
  },
  {
    // TRANSLATORS: a subcommand's help; its name at the left stays as typed. Keep the indentation.
    mark("  on          Hold the machine awake for this session: until the session's first process (the\n"
         "              terminal's shell, which also contains an agent started from it) exits, until the\n"
         "              DURATION ends, or until 'owlstay off'. Running it again replaces the session's hold.\n"
         "              It says so when Owlstay's own timer ends keeping awake before the hold does, and\n"
         "              when the battery guard may end it sooner."),
    // TRANSLATORS: a subcommand's help; its name at the left stays as typed. Keep the indentation.
    mark("  off         Release this session's hold. Owlstay lets the machine sleep 10 minutes later,\n"
         "              unless another hold keeps it awake. --all releases every hold."),
    // TRANSLATORS: a subcommand's help; its name at the left stays as typed. Keep the indentation.
    mark("  run         Hold the machine awake while COMMAND runs; exits with COMMAND's exit status."),
    // TRANSLATORS: a subcommand's help; its name at the left stays as typed. Keep the indentation.
    mark("  status      One line: awake or not, until when, who holds it and why, the battery. --json\n"
         "              prints Owlstay's status document as it is."),
    // TRANSLATORS: a subcommand's help; its name at the left stays as typed. Keep the indentation.
    mark("  list        The holds, one per line (--json: a JSON array of hold objects). --all also lists\n"
         "              every program that keeps the machine or its screen awake (logind's sleep, idle and\n"
         "              lid-switch inhibitors, Owlstay's own marked \"(own)\"); --all --json prints\n"
         "              {\"holds\":[...],\"inhibitors\":[...]}, \"inhibitors\" null where logind's list cannot\n"
         "              be read."),
    // TRANSLATORS: a subcommand's help; its name at the left stays as typed. Keep the indentation.
    mark("  events      Each time Owlstay ended keeping awake for a reason other than a switch by hand (a\n"
         "              guard, the timer, the end of all sessions), oldest first: the time, the reason and\n"
         "              the holds it ended. --json prints the JSON lines of the events file (events.jsonl\n"
         "              in Owlstay's support folder) as they are; --follow keeps printing new ones."),
    // TRANSLATORS: a subcommand's help; its name at the left stays as typed. Keep the indentation.
    mark("  wait-sleep  Wait until Owlstay next ends keeping awake (the machine may sleep right after),\n"
         "              print that event (--json: its JSON line) and exit 0, as in:\n"
         "              owlstay wait-sleep && checkpoint\n"
         "              With -- COMMAND, Owlstay also waits for it: the wait is registered at once, and\n"
         "              when Owlstay ends keeping awake it holds off sleep until COMMAND has run (at most\n"
         "              60 seconds, then it goes on and logs it); the exit status is COMMAND's."),
    // TRANSLATORS: a subcommand's help; its name at the left stays as typed. Keep the indentation.
    mark("  notifications\n"
         "              Whether Owlstay's notices also go to the desktop's notification service (they\n"
         "              always do where a notice cannot be placed at the icon, as on Wayland); 'on' or\n"
         "              'off' changes it, and the running app follows at its next notice."),
    // TRANSLATORS: a subcommand's help; its name at the left stays as typed. Keep the indentation.
    mark("  rules       Rules that keep the machine awake by themselves, like a session's hold, while\n"
         "              their condition is true: a program runs (its name, or with --command-line a\n"
         "              pattern like '*train.py*' of its command line; your own processes), the machine is\n"
         "              on external power, a time window on chosen days (--days mon-fri, sat,sun, weekdays,\n"
         "              weekend, daily), an external display is connected, or media plays (--remote also\n"
         "              counts a phone's player). When the condition ends the hold stays for its quiet time\n"
         "              (--quiet, default 10m). The guards end keeping awake over any rule, and a rule that\n"
         "              was overruled (or switched off by hand) waits until its condition was false once.\n"
         "              --json lists the stored rules with their text and whether they hold now."),
  },
  {
    // TRANSLATORS: an option's help; the option at the left stays as typed. Keep the indentation.
    mark("DURATION      Plain seconds (3600), or numbers with units d, h, m, s: 90s, 45m, 4h, 1.5h, 0.5d,\n"
         "              1h30m; or 'until HH:MM', the next such time of the local clock. At most 365d."),
    // TRANSLATORS: an option's help; the option at the left stays as typed. Keep the indentation.
    mark("--display     Also keep the screen on while the hold lasts."),
    // TRANSLATORS: an option's help; the option at the left stays as typed. Keep the indentation.
    mark("--why TEXT    Why the machine is held, shown beside the hold's name in Owlstay's menu, the\n"
         "              status and the list."),
    // TRANSLATORS: an option's help; the option at the left stays as typed. Keep the indentation.
    mark("--name NAME   How the hold is shown in Owlstay's menu and log (default: the session's program\n"
         "              and terminal; for run, the program and its first argument if that is a plain\n"
         "              word, each cut to 24 characters). --who NAME is the same."),
    // TRANSLATORS: an option's help; the option at the left stays as typed. Keep the indentation.
    mark("--pid PID     Bind the hold to process PID instead of the session (it ends when PID exits)."),
    // TRANSLATORS: an option's help; the option at the left stays as typed. Keep the indentation.
    mark("--no-pid      Bind the hold to nothing: it lasts until its DURATION ends or 'owlstay off'."),
    // TRANSLATORS: an option's help; the option at the left stays as typed. Keep the indentation.
    mark("--id ID       Name the hold's file yourself (not beginning with a dot); 'owlstay off --id ID'\n"
         "              releases it from anywhere."),
  },
  {
    // TRANSLATORS: examples for a coding agent; the commands stay as typed. Keep the columns aligned.
    mark("For a coding agent:\n"
         "  owlstay on --why \"refactoring the parser\"   hold the machine awake for this session\n"
         "  owlstay wait-sleep && checkpoint            save the work before the machine may sleep\n"
         "  owlstay wait-sleep -- git stash             ... and have Owlstay wait for it (60 s at most)\n"
         "  owlstay list --all                          see every program that keeps it awake"),
  },
  {
    // TRANSLATORS: the exit statuses; subcommands and options stay as typed.
    mark("Exit status: 0 done; 1 failed (the reason is printed); 2 bad arguments, nothing changed;\n"
         "3 the password-free switch is not set up, nothing changed; 'run' returns the command's status;\n"
         "'wait-sleep' and 'events --follow' return 128 + the signal's number when interrupted (130 for\n"
         "Ctrl-C), wait-sleep with nothing on standard output."),
  },
};

// clang-format on

} // namespace

// Each text ends without a newline (as catalogues want a translation to end as its text does); it is
// printed after.
void printHelp(std::FILE* out) {
    std::fprintf(out, "%s\n", tr(usageText));
    for (const auto& group : helpGroups) {
        std::fputs("\n", out);
        for (const char* text : group) {
            std::fprintf(out, "%s\n", tr(text));
        }
    }
}

} // namespace owl::command
