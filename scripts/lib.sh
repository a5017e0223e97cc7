# Shared pieces of the build, test and CI scripts. Sourced, never run:
#   . "$(dirname "$0")/lib.sh"        (from scripts/)
# Sets $top (the source tree) and offers thrummel_setup and run_x.

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian packages the build and tests need, once per run: a script started from
# another one (CI runs several) finds the mark its parent exported and skips the package check.
thrummel_setup() {
  if [ -z "${THRUMMEL_SETUP_DONE:-}" ]; then
    bash "$top/scripts/setup.sh"
    export THRUMMEL_SETUP_DONE=1
  fi
}

# Runs a command with an X server: the one in $DISPLAY, or a virtual one when there is none
# (editor tests and the stress mode open windows).
run_x() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    "$@"
  fi
}

# Runs a command (its arguments after the first) with TMPDIR set to a fresh folder of its own, and
# fails when the command fails or leaves something behind: anything in that folder, or a name in
# /tmp matching the glob $1 (for programs that write there whatever TMPDIR says) that was not
# there before. No other program may make such names in /tmp meanwhile.
run_leaving_no_temp_files() {
  local pattern=$1 tmp before after left status=0
  shift
  before=$(compgen -G "/tmp/$pattern" | sort || true)
  tmp=$(mktemp -d)
  TMPDIR=$tmp "$@" || status=$?
  after=$(compgen -G "/tmp/$pattern" | sort || true)
  left=$(
    find "$tmp" -mindepth 1 -maxdepth 1
    comm -13 <(echo "$before") <(echo "$after")
  )
  rm -rf "$tmp"
  if [ -n "$left" ]; then
    echo "temp files left behind:"
    echo "$left" | sed 's/^/  /'
    [ "$status" -ne 0 ] || status=1
  fi
  return "$status"
}
