# fish completion for fernwick-scan
# Installed into share/fish/vendor_completions.d/. Every option of
# "fernwick-scan --help" is offered.

complete -c fernwick-scan -f
# PATH: folders to scan.
complete -c fernwick-scan -a '(__fish_complete_directories)'

complete -c fernwick-scan -s f -l filter -x -d 'Match patterns separated by | instead of leftover kinds'
# The ids of the kinds the program knows (its catalogues and the
# administrator's), and all; after a comma, the next id of a list.
function __fernwick_scan_kinds
    set -l token (commandline -ct)
    set -l prefix (string replace -r '[^,]*$' '' -- $token)
    for id in all (fernwick-scan --list-kinds 2>/dev/null | awk 'NR > 1 { print $1 }')
        echo $prefix$id
    end
end
complete -c fernwick-scan -l kinds -x -a '(__fernwick_scan_kinds)' -d 'Look for the leftover kinds IDS, separated by ,'
complete -c fernwick-scan -l list-kinds -d 'Print the leftover kinds known'
complete -c fernwick-scan -s d -l depth -x -d 'Walk at most N levels below the root (0: no limit)'
complete -c fernwick-scan -l no-subdirs -d 'Walk the root folder only'
complete -c fernwick-scan -l exclude -x -a '(__fish_complete_directories)' -d 'Never enter FOLDER nor anything below it'
complete -c fernwick-scan -l include-managed -d 'Walk the folders that a tool manages too (node_modules, .git, ...)'
complete -c fernwick-scan -l older-than -x -d 'List only files last written more than DAYS days ago'
complete -c fernwick-scan -l threads -x -d 'Threads that read folders ahead of the walk' \
    -a 'auto\t"By the cores and the kind of disk (the default)" 0\t"As auto" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16'
complete -c fernwick-scan -l drives -d 'Scan every drive of the kinds in --types'
complete -c fernwick-scan -l types -x -d 'Drive kinds, added up' \
    -a '2\t"Hard disk" 4\tRemovable 6\t"Hard disk and removable (the default)" 8\tCD-ROM 16\t"RAM disk" 32\tNetwork'
complete -c fernwick-scan -l letters -x -a '(__fish_complete_directories)' -d 'With --drives: mount points separated by |'
complete -c fernwick-scan -l special -x -d 'Scan a special folder too' \
    -a '0\tDesktop 5\tDocuments 7\tAutostart 11\t"Applications menu" 20\tFonts 22\t"Applications menu of all users" 24\t"Autostart of all users" 38\t"Program files" 255\t"Temporary folder"'
complete -c fernwick-scan -s l -l long -d "Print the size in bytes and a tab before each name, a leftover's reason after it"
complete -c fernwick-scan -s 0 -l print0 -d 'End each name with NUL instead of a newline'
complete -c fernwick-scan -l json -d 'Print one JSON object per line for each file'
complete -c fernwick-scan -l crc32 -d 'With --long or --json: the CRC-32 of each file'
complete -c fernwick-scan -l summary -d 'One line per pattern or kind that matched, then the totals'
complete -c fernwick-scan -s q -l quiet -d 'Nothing on standard error unless something went wrong'
complete -c fernwick-scan -l delete -d 'Delete every file found'
complete -c fernwick-scan -l trash -d 'Move every file found to the Trash'
complete -c fernwick-scan -l apply -r -F -d 'Remove the files a --json report lists'
complete -c fernwick-scan -l undo -d 'Put the files of the last removal back from the Trash'
complete -c fernwick-scan -l allow-protected -d "Remove in the system's own folders too (dangerous)"
complete -c fernwick-scan -s h -l help -d 'Show the help'
complete -c fernwick-scan -l version -d 'Show the version'
