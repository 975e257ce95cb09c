# outcome RC CONSOLE: what a run of kelt with -v ended in, from its exit code
# and its console lines: D drawing, O structure left open, N no structure
# statement, E anything else. A run left open ends with exit code 4 (0
# before that code came), so a binary of either kind can be measured.
outcome() {
  case "$1:$2" in
    0:*"' generated"*) echo D ;;
    [04]:*"structure not completed"*) echo O ;;
    3:*) echo N ;;
    *) echo E ;;
  esac
}
