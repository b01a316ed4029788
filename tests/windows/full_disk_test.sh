# The Windows file layer on a full disk, under wine: a tmpfs of 64 KiB of
# our own (root only, as the Linux build's test of a full disk), which the
# test program sees as a folder on drive Z:.
# Usage: bash full_disk_test.sh BUILD_DIR TEST_PROGRAM
set -euo pipefail
build=$(realpath "$1")
program=$(realpath "$2")
source_dir=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
[ "$(id -u)" = 0 ] || { echo "needs root to mount a tmpfs: skipped"; exit 77; }
room=$(mktemp -d)
cleanup() {
    umount "$room" 2>/dev/null || true
    rmdir "$room"
}
trap cleanup EXIT
mount -t tmpfs -o size=64k tmpfs "$room" || { echo "cannot mount a tmpfs: skipped"; exit 77; }
output=$(MSNEDIT_FULL_DISK="$room" "$source_dir/tools/wine-run" --prefix "$build/wine" "$program" \
    --gtest_filter=WindowsFiles.AFullDisk 2>&1) || true
echo "$output"
grep -q '^\[       OK \] WindowsFiles.AFullDisk' <<<"$output"
