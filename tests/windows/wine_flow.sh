# What the flow tests of the Windows programs under Wine share, sourced after
# flow_case_begin (tests/flow_case.sh): the sample program's Windows copies as the
# suite, Wine's names for host paths, and the dated release of four programs.
source "$(dirname "${BASH_SOURCE[0]}")/../dated_release.sh"

# The suite's programs are copies of the Windows sample program.
FLOW_SAMPLE_PROGRAM=$windows_bin/velt-sample-program.exe

# A Unix path as Wine's drive Z: names it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Old copies of two programs on the drive of office 5512, a signed release of the
# four on the server, and the server started.
wine_flow_release_of_four() {
    flow_layout_drive --office 5512 --old "VeltAuct.exe VeltLog.exe"
    make_dated_programs
    flow_publish_release "$programs" 1
    flow_start_server
}

every_program_installed_from_release() {
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        expect "$name installed with the server's content and date" installed_from_release "$name"
    done
}

upper_sorted() { awk '{ print toupper($0) }' | sort | paste -sd' ' -; }

