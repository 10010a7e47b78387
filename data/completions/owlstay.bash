# bash completion for owlstay
_owlstay() {
    local cur=${COMP_WORDS[COMP_CWORD]} verb=${COMP_WORDS[1]-}
    if [ "$COMP_CWORD" -eq 1 ]; then
        mapfile -t COMPREPLY < <(compgen -W 'on off run status list events wait-sleep notifications rules --help --version' -- "$cur")
        return
    fi
    case $verb in
    on) mapfile -t COMPREPLY < <(compgen -W '1h 2h 4h 8h until --name --id --pid --no-pid --display --why' -- "$cur") ;;
    run) mapfile -t COMPREPLY < <(compgen -W '1h 2h 4h 8h --name --id --display --why --' -- "$cur") ;;
    off) mapfile -t COMPREPLY < <(compgen -W '--all --id' -- "$cur") ;;
    status) mapfile -t COMPREPLY < <(compgen -W '--json' -- "$cur") ;;
    list) mapfile -t COMPREPLY < <(compgen -W '--all --json' -- "$cur") ;;
    events) mapfile -t COMPREPLY < <(compgen -W '--follow --json' -- "$cur") ;;
    notifications) mapfile -t COMPREPLY < <(compgen -W 'on off' -- "$cur") ;;
    rules)
        if [ "$COMP_CWORD" -eq 2 ]; then
            mapfile -t COMPREPLY < <(compgen -W 'list add remove enable disable --json' -- "$cur")
        elif [ "${COMP_WORDS[2]}" = add ] && [ "$COMP_CWORD" -eq 3 ]; then
            mapfile -t COMPREPLY < <(compgen -W 'program power hours display media' -- "$cur")
        elif [ "${COMP_WORDS[2]}" = add ]; then
            mapfile -t COMPREPLY < <(compgen -W '--command-line --days --remote --quiet --id --off' -- "$cur")
        fi
        ;;
    esac
}
complete -F _owlstay owlstay
