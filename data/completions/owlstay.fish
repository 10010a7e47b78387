# fish completion for owlstay
set -l verbs on off run status list events wait-sleep notifications rules
complete -c owlstay -f
complete -c owlstay -n "not __fish_seen_subcommand_from $verbs" -a on -d 'Hold the machine awake for this session'
complete -c owlstay -n "not __fish_seen_subcommand_from $verbs" -a off -d "Release this session's hold"
complete -c owlstay -n "not __fish_seen_subcommand_from $verbs" -a run -d 'Hold the machine awake while a command runs'
complete -c owlstay -n "not __fish_seen_subcommand_from $verbs" -a status -d 'What keeps the machine awake'
complete -c owlstay -n "not __fish_seen_subcommand_from $verbs" -a list -d 'The holds'
complete -c owlstay -n "not __fish_seen_subcommand_from $verbs" -a events -d 'When keeping-awake ended on its own'
complete -c owlstay -n "not __fish_seen_subcommand_from $verbs" -a wait-sleep -d 'Wait until keeping-awake is about to end'
complete -c owlstay -n "not __fish_seen_subcommand_from $verbs" -a notifications -d "Whether notices also go to the desktop's notification service"
complete -c owlstay -n "__fish_seen_subcommand_from notifications" -a 'on off'
complete -c owlstay -n "not __fish_seen_subcommand_from $verbs" -a rules -d 'Rules that keep the machine awake by themselves'
complete -c owlstay -n "__fish_seen_subcommand_from rules; and not __fish_seen_subcommand_from list add remove enable disable" -a 'list add remove enable disable'
complete -c owlstay -n "__fish_seen_subcommand_from add" -a 'program power hours display media'
complete -c owlstay -n "__fish_seen_subcommand_from add" -l command-line -d 'Match the whole command line'
complete -c owlstay -n "__fish_seen_subcommand_from add" -l days -r -d 'Weekdays: mon-fri, sat,sun, daily'
complete -c owlstay -n "__fish_seen_subcommand_from add" -l remote -d "A phone's player counts too"
complete -c owlstay -n "__fish_seen_subcommand_from add" -l quiet -r -d 'How long it holds after its condition ends'
complete -c owlstay -n "__fish_seen_subcommand_from rules" -l json -d 'As JSON'
complete -c owlstay -n "not __fish_seen_subcommand_from $verbs" -l help -d 'Show the usage'
complete -c owlstay -n "not __fish_seen_subcommand_from $verbs" -l version -d 'Show the version'
complete -c owlstay -n "__fish_seen_subcommand_from on run" -l name -r -d 'Name of the hold'
complete -c owlstay -n "__fish_seen_subcommand_from on run off" -l id -r -d 'Id of the hold'
complete -c owlstay -n "__fish_seen_subcommand_from on" -l pid -r -d 'Bind to a process'
complete -c owlstay -n "__fish_seen_subcommand_from on" -l no-pid -d 'Bind to no process'
complete -c owlstay -n "__fish_seen_subcommand_from on run" -l display -d 'Keep the screen on too'
complete -c owlstay -n "__fish_seen_subcommand_from on run" -l why -r -d 'Reason'
complete -c owlstay -n "__fish_seen_subcommand_from on" -a '1h 2h 4h 8h until'
complete -c owlstay -n "__fish_seen_subcommand_from off" -l all -d 'Release every hold'
complete -c owlstay -n "__fish_seen_subcommand_from status" -l json -d 'The status document'
complete -c owlstay -n "__fish_seen_subcommand_from list" -l all -d 'Every inhibitor on the system'
complete -c owlstay -n "__fish_seen_subcommand_from list events" -l json -d 'As JSON'
complete -c owlstay -n "__fish_seen_subcommand_from events" -l follow -d 'Keep printing new events'
