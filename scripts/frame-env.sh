# Sourced by the scripts that drive the test frame: installs what is missing, builds the test frame
# of the i686 tree and what it loads (not the tests), enters its Wine prefix (left again on exit)
# and registers the DTM as a frame's set-up does.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" i686 FdtTestFrame
build="$root/build/i686"
. "$root/scripts/wine-env.sh" "$build"
trap wine_env_cleanup EXIT
cd "$build"
wine testframe/FdtTestFrame.exe register
