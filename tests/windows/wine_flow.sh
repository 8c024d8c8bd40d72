# What the flow tests of the Windows programs under Wine share, sourced after
# flow_case_begin (tests/flow_case.sh): the sample program's Windows copies as the
# suite, Wine's names for host paths, and the release of four programs with the
# dates the installed files must carry.

# The suite's programs are copies of the Windows sample program.
FLOW_SAMPLE_PROGRAM=$windows_bin/velt-sample-program.exe

# A Unix path as Wine's drive Z: names it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

declare -A release_date=(
    [VeltAuct.exe]="2024-03-05 10:15:30"
    [VeltLog.exe]="2024-03-05 10:16:02"
    [QuilLup.exe]="2024-03-06 00:00:00"
    [Fennlog.exe]="2024-03-07 23:59:58"
)
programs=$FLOW_WORK/programs

# Old copies of two programs on the drive of office 5512, a signed release of the
# four on the server, and the server started.
wine_flow_release_of_four() {
    flow_layout_drive --office 5512 --old "VeltAuct.exe VeltLog.exe"
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        flow_make_program "$name" 2024.03 "${release_date[$name]}" "$programs"
    done
    flow_publish_release "$programs" 1
    flow_start_server
}

installed_from_release() {
    local name=$1
    cmp -s "$programs/$name" "$FLOW_INSTALL/$name" || { echo "  $name: content differs" >&2; return 1; }
    equal "$(flow_date_text "$FLOW_INSTALL/$name")" "$(flow_date_text "$programs/$name")"
}

every_program_installed_from_release() {
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name installed with the server's content and date" installed_from_release "$name"
    done
}

upper_sorted() { awk '{ print toupper($0) }' | sort | paste -sd' ' -; }

