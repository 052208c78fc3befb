# bash completion for fernwick-scan
# Installed as share/bash-completion/completions/fernwick-scan; can also be
# sourced by hand. Every option of "fernwick-scan --help" is offered.

_fernwick_scan() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # After "--" every word is a PATH.
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
        fi
    done

    # An option's value.
    case $prev in
    --threads)
        mapfile -t COMPREPLY < <(compgen -W 'auto 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16' -- "$cur")
        return
        ;;
    --types)
        # Drive kinds, added up: 2 hard disk, 4 removable, 8 CD-ROM,
        # 16 RAM disk, 32 network; 6 is the default.
        mapfile -t COMPREPLY < <(compgen -W '2 4 6 8 16 32' -- "$cur")
        return
        ;;
    --special)
        # The special folders this system has: desktop, documents, autostart,
        # applications menu, fonts, everyone's applications menu and
        # autostart, program files, the temporary folder.
        mapfile -t COMPREPLY < <(compgen -W '0 5 7 11 20 22 24 38 255' -- "$cur")
        return
        ;;
    --exclude | --letters)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
    --apply)
        # A --json report, or - for standard input.
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
        return
        ;;
    --kinds)
        # The ids of the kinds the program knows (its catalogues and the
        # administrator's), and all; after a comma, the next id of a list.
        local ids prefix=
        ids=$(fernwick-scan --list-kinds 2>/dev/null | awk 'NR > 1 { print $1 }')
        [[ $cur == *,* ]] && prefix=${cur%,*},
        mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "all $ids" -- "${cur##*,}")
        return
        ;;
    -f | --filter | -d | --depth | --older-than)
        # A pattern list or a number: nothing to offer.
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        local options='-f --filter --kinds --list-kinds -d --depth --no-subdirs --exclude --include-managed --older-than --threads
            --drives --types --letters --special -l --long --crc32 -0 --print0 --json --summary
            -q --quiet --delete --trash --apply --undo --allow-protected -h --help --version'
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi

    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}

complete -F _fernwick_scan fernwick-scan
