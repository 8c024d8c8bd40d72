# The release most flow cases publish, sourced after flow_case_begin: newer copies of
# the four downloaded programs in $programs, each with its own date (midnight shows
# that a date without a time of day survives the round trip), and the check that an
# installed file is the release's, content and date.

declare -A release_date=(
    [VeltAuct.exe]="2024-03-05 10:15:30"
    [VeltLog.exe]="2024-03-05 10:16:02"
    [QuilLup.exe]="2024-03-06 00:00:00"
    [Fennlog.exe]="2024-03-07 23:59:58"
)
programs=$FLOW_WORK/programs

make_dated_programs() {
    local name
    for name in "${FLOW_UPDATED_PROGRAMS[@]}"; do
        flow_make_program "$name" 2024.03 "${release_date[$name]}" "$programs"
    done
}

installed_from_release() {
    local name=$1
    cmp -s "$programs/$name" "$FLOW_INSTALL/$name" || { echo "  $name: content differs" >&2; return 1; }
    equal "$(flow_date_text "$FLOW_INSTALL/$name")" "$(flow_date_text "$programs/$name")"
}
